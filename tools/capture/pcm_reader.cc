#include "tools/capture/pcm_reader.h"

namespace quillfen {

std::size_t RawPcmReader::Read(std::uint8_t* out, std::size_t maxBytes) {
  if (ended_) return 0;
  std::size_t filled = 0;
  // A pipe delivers in pieces of its own size: keep reading until the buffer is whole.
  while (filled < maxBytes) {
    const std::size_t got = std::fread(out + filled, 1, maxBytes - filled, stream_);
    filled += got;
    if (Interrupted()) {
      ended_ = true;
      break;
    }
    if (got == 0) {
      if (std::ferror(stream_)) error_ = true;
      ended_ = true;
      break;
    }
  }
  // An interrupted input may stop inside a pair; the pair is not whole, so it is dropped.
  dropped_ = filled % kPairBytes;
  return filled - dropped_;
}

}  // namespace quillfen
