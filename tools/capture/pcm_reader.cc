#include "tools/capture/pcm_reader.h"

#include <cstring>

#include "tools/capture/stream_fill.h"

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
  const StreamFill fill = FillFromStream(stream_, out + filled, maxBytes - filled, interrupted_);
  filled += fill.filled;
  if (fill.failed) {
    error_ = true;
    errorCode_ = fill.errorCode;
  }
  if (fill.ended) ended_ = true;
  // An interrupted input may stop inside a pair; the pair is not whole, so it is dropped.
  dropped_ = filled % kPairBytes;
  return filled - dropped_;
}

}  // namespace quillfen
