// What the capture's sink needs of the system beyond the C runtime's streams: a file named in
// wide text, the code of a failure, cutting an open file back, and whether the open file still has
// its name. One implementation per build (output_file_system_posix.cc, output_file_system_win.cc).
#ifndef QUILLFEN_CAPTURE_OUTPUT_FILE_SYSTEM_H_
#define QUILLFEN_CAPTURE_OUTPUT_FILE_SYSTEM_H_

#include <cstdint>
#include <cstdio>
#include <string>

namespace quillfen {

// Creates (or truncates) the file at `path`, named in the system's wide form (UTF-16 on
// Windows, so any name the system allows; elsewhere code points, written as the UTF-8 that the
// system's file names are), for binary writing. Null when it cannot, with the failure for
// LastFileError (a path that has no UTF-8 form: EILSEQ).
std::FILE* CreateNamedFile(const wchar_t* path);

// `path` as the system's 8-bit file names spell it: on Windows in the process's code page,
// only when every character has an exact form there; elsewhere UTF-8. False, with *narrow
// empty, when it has no such spelling.
bool SpellFileName(const wchar_t* path, std::string* narrow);

// Forgets the failure of an earlier call on this thread, before a call whose failure is to be
// told by LastFileError.
void ClearFileError();

// The system's code for the failure of the C runtime file call just made on this thread:
// errno; on Windows the system's error that the runtime recorded, or ERROR_DISK_FULL for a
// full disk, which the runtime reports by errno alone. 0 when none is known.
std::int32_t LastFileError();

// Cuts the file of the open, unbuffered `file` to its first `bytes` bytes; false when the
// system refuses (a device, a pipe). The stream's position is not moved.
bool TruncateOpenFile(std::FILE* file, std::uint64_t bytes);

// 0 while the file of the open `file` still has a name; otherwise the system's code for a file
// that is not there (the file, or its folder, was removed while it was written: the system
// lets the writing go on into a file that no path reaches).
std::int32_t LostFileError(std::FILE* file);

}  // namespace quillfen

#endif  // QUILLFEN_CAPTURE_OUTPUT_FILE_SYSTEM_H_
