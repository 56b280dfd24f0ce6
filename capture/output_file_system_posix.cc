// The output file's system calls on Linux and other POSIX systems.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "capture/output_file_system.h"

namespace quillfen {

void ClearFileError() { errno = 0; }

std::int32_t LastFileError() { return errno; }

bool TruncateOpenFile(std::FILE* file, std::uint64_t bytes) {
  return ::ftruncate(::fileno(file), static_cast<off_t>(bytes)) == 0;
}

std::int32_t LostFileError(std::FILE* file) {
  struct stat st;
  if (::fstat(::fileno(file), &st) != 0) return 0;
  // A removed file keeps its data for the open descriptor but has no link left.
  return S_ISREG(st.st_mode) && st.st_nlink == 0 ? ENOENT : 0;
}

}  // namespace quillfen
