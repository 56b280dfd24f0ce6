// HostSystem: what the capture host needs of the operating system beyond the C library, one
// implementation per build (host_system_posix.cc, host_system_win.cc).
#ifndef QUILLFEN_TOOLS_CAPTURE_HOST_SYSTEM_H_
#define QUILLFEN_TOOLS_CAPTURE_HOST_SYSTEM_H_

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <string>

namespace quillfen {

// The folder of the running executable, without a trailing separator; empty when unknown.
std::string ExecutableDirectory();

// The path separator of the build's file names ('/' or '\\').
char PathSeparator();

// True when `a` and `b` name the same file: by identity when both exist (a link or another
// spelling of the path is the same file), by their folder's identity and their last component
// when neither exists yet (so "x.mpa" and "./x.mpa" are the same file to be).
bool SameFile(const std::string& a, const std::string& b);

bool IsDirectory(const std::string& path);

// True when standard input reads the file that `path` names (a redirection from it).
bool StandardInputIs(const std::string& path);

// True when `stream` is a terminal (not a pipe or a file).
bool IsTerminal(std::FILE* stream);

// Switches standard input to binary reads (nothing to do where text and binary are the same).
void UseBinaryStandardInput();

// From now on, an interrupt from the terminal (Ctrl-C), its hang-up (the terminal closed) or a
// request to terminate sets `*flag` to 1 instead of ending the process. Call before any other
// thread exists: the
// threads made after it do not take these signals, and neither does the calling thread until
// it calls AcceptInterrupts, so that the interrupt reaches the thread that reads the input
// and breaks off a read that waits (where the system allows it).
void CatchInterrupts(volatile std::sig_atomic_t* flag);
void AcceptInterrupts();
// Keeps the calling thread (and the threads it makes from now on) from taking them again.
void BlockInterrupts();

// The system's text for the error code `error` (errno).
std::string SystemErrorText(int error);

// The system's text for the error code of the filter's capture status
// (filter/quillfen_capture_status.h): errno here, a Win32 error code on Windows.
std::string CaptureErrorText(long error);

// True when that code says that a file or its folder is not there.
bool IsFileGoneError(long error);

}  // namespace quillfen

#endif  // QUILLFEN_TOOLS_CAPTURE_HOST_SYSTEM_H_
