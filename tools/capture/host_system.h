// HostSystem: what the capture host needs of the operating system beyond the C library, one
// implementation per build (host_system_posix.cc, host_system_win.cc).
//
// Paths and texts are UTF-8 throughout the host, on both builds: on Windows each call here
// takes and gives UTF-8 and speaks UTF-16 to the system, so that every name the system allows
// works. Only the filter's 8-bit control channel (command 1's path, IQuillfenLog::AttachLog)
// takes another form, the process's code page: ToFilterPath and FromFilterPath.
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

// The value of the environment variable `name`; empty when it is not set.
std::string EnvironmentVariable(const char* name);

// ---- Files ---------------------------------------------------------------------------------

// What a path names, as the host treats it.
enum class PathKind {
  kMissing,  // nothing (or nothing the host may look at)
  kFile,     // a regular file: seekable, overwritten when written
  kDirectory,
  kStream,     // a pipe, a FIFO, a device or a socket: read front to back, written in place
  kNullDevice  // the system's null device (/dev/null, NUL): takes everything, holds nothing
};
PathKind KindOf(const std::string& path);

// fopen of `path` for binary reading; nullptr with errno set when it fails.
std::FILE* OpenForReading(const std::string& path);

// Removes the file at `path`; false when it cannot.
bool RemoveFile(const std::string& path);

// 64-bit positions of a seekable stream (the C library's long is 32 bits on Windows): the size
// of the file (the position is kept), and a seek from its start. -1 and false on failure.
std::int64_t StreamSize(std::FILE* stream);
bool SeekStream(std::FILE* stream, std::int64_t offset);

// True when `a` and `b` name the same file: by identity when both exist (a link or another
// spelling of the path is the same file), by their folder's identity and their last component
// when neither exists yet (so "x.mpa" and "./x.mpa" are the same file to be). A symbolic link
// counts as the file it points to, also when that is not there yet.
bool SameFile(const std::string& a, const std::string& b);

// Which of the host's own standard streams is the file that `path` names (a redirection to
// or from it, or a name of the stream itself such as /dev/stdout): 0, 1 or 2; -1 for none.
// The null device is never one.
int StandardStreamOf(const std::string& path);

// ---- Standard streams ----------------------------------------------------------------------

// What the host's standard input is.
enum class InputSource { kTerminal, kPipe, kFile, kEmptyFile, kOther };
InputSource StandardInputSource();

// True when `stream` is a terminal (not a pipe or a file).
bool IsTerminal(std::FILE* stream);

// Switches standard input to binary reads (nothing to do where text and binary are the same).
void UseBinaryStandardInput();

// Writes the UTF-8 `text` to `stream` (stdout or stderr) as the system shows text there: as it
// is on Linux; on Windows to a console in UTF-16, elsewhere in the process's code page. False
// when the write failed.
bool WriteText(std::FILE* stream, const std::string& text);

// ---- The filter's 8-bit paths --------------------------------------------------------------

// `path` in the form the filter's 8-bit calls take (the process's code page: UTF-8 where the
// system gives the host that code page, as its manifest asks on Windows); false, with `why`
// set to the reason, when the path cannot be written in that form whole.
bool ToFilterPath(const std::string& path, std::string& filterForm, std::string& why);
// The reverse, for a path the filter gives back.
std::string FromFilterPath(const std::string& filterForm);

// `path` quoted for the system's command shell, for a command the user may paste.
std::string ShellQuoted(const std::string& path);

// ---- Interrupts ----------------------------------------------------------------------------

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

// ---- Errors --------------------------------------------------------------------------------

// The system's text for the error code `error` (errno).
std::string SystemErrorText(int error);

// The system's text for the error code of the filter's capture status
// (filter/quillfen_capture_status.h): errno here, a Win32 error code on Windows.
std::string CaptureErrorText(long error);

// True when that code says that a file or its folder is not there.
bool IsFileGoneError(long error);

}  // namespace quillfen

#endif  // QUILLFEN_TOOLS_CAPTURE_HOST_SYSTEM_H_
