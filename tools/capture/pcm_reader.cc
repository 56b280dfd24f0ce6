#include "tools/capture/pcm_reader.h"

#include <cerrno>
#include <cstring>

namespace quillfen {

void RawPcmReader::SetPrefix(const std::uint8_t* bytes, std::size_t count) {
  prefixBytes_ = count < sizeof prefix_ ? count : sizeof prefix_;
  std::memcpy(prefix_, bytes, prefixBytes_);
}

std::size_t RawPcmReader::Read(std::uint8_t* out, std::size_t maxBytes) {
  if (ended_) return 0;
  std::size_t filled = 0;
  if (prefixBytes_ > 0) {
    filled = prefixBytes_ < maxBytes ? prefixBytes_ : maxBytes;
    std::memcpy(out, prefix_, filled);
    std::memmove(prefix_, prefix_ + filled, prefixBytes_ - filled);
    prefixBytes_ -= filled;
  }
  // A pipe delivers in pieces of its own size: keep reading until the buffer is whole.
  while (filled < maxBytes) {
    errno = 0;
    const std::size_t got = std::fread(out + filled, 1, maxBytes - filled, stream_);
    filled += got;
    if (Interrupted()) {
      ended_ = true;
      break;
    }
    if (got == 0) {
      if (std::ferror(stream_)) {
        error_ = true;
        errorCode_ = errno;
      }
      ended_ = true;
      break;
    }
  }
  // An interrupted input may stop inside a pair; the pair is not whole, so it is dropped.
  dropped_ = filled % kPairBytes;
  return filled - dropped_;
}

}  // namespace quillfen
