// The output file's system calls on Windows.
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdlib>

#include "capture/output_file_system.h"

namespace quillfen {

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
