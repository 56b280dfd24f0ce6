// AppendedFile on Windows, through the C runtime's descriptors: a binary _read is one
// ReadFile, which returns what the file holds up to its current end.
#include <fcntl.h>
#include <io.h>

#include <climits>

#include "tools/capture/appended_file.h"

namespace quillfen {

AppendedFile::~AppendedFile() {
  if (fd_ >= 0) ::_close(fd_);
}

bool AppendedFile::Open(const std::string& path) {
  if (fd_ >= 0) ::_close(fd_);
  fd_ = ::_open(path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
  return fd_ >= 0;
}

std::size_t AppendedFile::ReadSome(char* out, std::size_t maxBytes) {
  if (fd_ < 0) return 0;
  const unsigned int want = maxBytes < INT_MAX ? static_cast<unsigned int>(maxBytes) : INT_MAX;
  const int got = ::_read(fd_, out, want);
  return got > 0 ? static_cast<std::size_t>(got) : 0;
}

}  // namespace quillfen
