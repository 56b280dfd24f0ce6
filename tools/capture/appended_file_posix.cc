// AppendedFile on Linux and other POSIX systems.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "tools/capture/appended_file.h"

namespace quillfen {

AppendedFile::~AppendedFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool AppendedFile::Open(const std::string& path) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  return fd_ >= 0;
}

std::size_t AppendedFile::ReadSome(char* out, std::size_t maxBytes) {
  if (fd_ < 0) return 0;
  ssize_t got = 0;
  do {
    got = ::read(fd_, out, maxBytes);
  } while (got < 0 && errno == EINTR);  // a signal is no failure of the file
  return got > 0 ? static_cast<std::size_t>(got) : 0;
}

}  // namespace quillfen
