/*
 * Emits the header fields through the bit writer; the order of the calls is the wire format, and
 * the widths must add up to 32 bits.
 */
#include "encoder/internal/frame_header.h"

#include "encoder/internal/frame_config.h"

namespace quillfen {

void WriteFrameHeader(const FrameConfig& config, BitstreamWriter& writer) {
  const FrameHeaderInfo& h = *config.header;
  WriteBits(writer, kSyncWord, 12);
  WriteBit(writer, h.version);
  // Layer 2 is sent as binary 10; with version 1 and no CRC the second byte is 1111 1 10 1, or
  // 0xFD.
  WriteBits(writer, static_cast<std::uint32_t>(4 - h.layer), 2);
  WriteBit(writer, h.errorProtection == 0 ? 1 : 0);
  WriteBits(writer, static_cast<std::uint32_t>(h.bitrateIndex), 4);
  WriteBits(writer, static_cast<std::uint32_t>(h.samplingFrequencyIndex), 2);
  WriteBit(writer, h.padding);
  WriteBit(writer, h.privateBit);
  WriteBits(writer, static_cast<std::uint32_t>(h.mode), 2);
  WriteBits(writer, static_cast<std::uint32_t>(h.modeExtension), 2);
  WriteBit(writer, h.copyright);
  WriteBit(writer, h.originalCopy);
  WriteBits(writer, static_cast<std::uint32_t>(h.emphasis), 2);
}

}  // namespace quillfen
