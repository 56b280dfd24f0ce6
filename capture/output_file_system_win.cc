// The output file's system calls on Windows.
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <utility>

#include "capture/output_file_system.h"

namespace quillfen {

std::FILE* CreateNamedFile(const wchar_t* path) { return _wfopen(path, L"wb"); }

bool SpellFileName(const wchar_t* path, std::string* narrow) {
  narrow->clear();
  // No best fit: a letter the code page lacks must not become a look-alike that names another
  // file.
  BOOL lossy = FALSE;
  const int bytes =
      WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, path, -1, nullptr, 0, nullptr, &lossy);
  if (bytes <= 0 || lossy) return false;
  std::string text(static_cast<std::size_t>(bytes), '\0');
  if (WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, path, -1, text.data(), bytes, nullptr,
                          &lossy) != bytes ||
      lossy) {
    return false;
  }
  text.pop_back();  // the terminating zero
  *narrow = std::move(text);
  return true;
}

void ClearFileError() {
  errno = 0;
  _doserrno = 0;
}

std::int32_t LastFileError() {
  // The runtime records the system's error of a failed system call; a write that the disk
  // cut short fails no call, and is told by errno alone.
  if (_doserrno != 0) return static_cast<std::int32_t>(_doserrno);
  return errno == ENOSPC ? static_cast<std::int32_t>(ERROR_DISK_FULL) : 0;
}

bool TruncateOpenFile(std::FILE* file, std::uint64_t bytes) {
  return _chsize_s(_fileno(file), static_cast<__int64>(bytes)) == 0;
}

// The runtime opens files without delete sharing: an open file cannot be removed, nor its
// folder.
std::int32_t LostFileError(std::FILE*) { return 0; }

}  // namespace quillfen
