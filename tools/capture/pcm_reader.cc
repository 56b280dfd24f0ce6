#include "tools/capture/pcm_reader.h"

#include <cstring>

#include "tools/capture/stream_fill.h"

namespace quillfen {

void RawPcmReader::SetPrefix(const std::uint8_t* bytes, std::size_t count) {
  prefix_.assign(bytes, bytes + count);
  prefixTaken_ = 0;
}

std::size_t RawPcmReader::Read(std::uint8_t* out, std::size_t maxBytes) {
  if (ended_) return 0;
  std::size_t filled = 0;
  const std::size_t prefixLeft = prefix_.size() - prefixTaken_;
  if (prefixLeft > 0) {
    filled = prefixLeft < maxBytes ? prefixLeft : maxBytes;
    std::memcpy(out, prefix_.data() + prefixTaken_, filled);
    prefixTaken_ += filled;
    if (filled == maxBytes) return filled;  // a multiple of a pair
  }
  const StreamFill fill = FillFromStream(stream_, out + filled, maxBytes - filled, interrupted_);
  filled += fill.filled;
  if (fill.failed) {
    error_ = true;
    errorCode_ = fill.errorCode;
  }
  if (fill.ended) ended_ = true;
  // An interrupted input may stop inside a pair; the pair is not whole, so it is dropped, but
  // only an input that ended so by itself is damaged.
  const std::size_t part = filled % kPairBytes;
  const bool interrupted = interrupted_ != nullptr && *interrupted_ != 0;
  if (fill.ended && !interrupted) dropped_ = part;
  return filled - part;
}

}  // namespace quillfen
