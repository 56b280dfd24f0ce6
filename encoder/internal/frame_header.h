// The MPEG audio frame header of a Layer II frame: its twelve fields and its 32 bits.
//
// Fields, most significant bit first: syncword 12 bits (4095), ID 1 (version), layer 2
// (4 - layer), protection_bit 1 (1 when errorProtection is 0), bitrate_index 4,
// sampling_frequency 2, padding_bit 1, private_bit 1, mode 2, mode_extension 2, copyright 1,
// original/copy 1, emphasis 2. For this encoder's streams the bytes are 0xFF, 0xFD,
// bitrateIndex x 16 + padding x 2, 0x04. No CRC word follows.
#ifndef QUILLFEN_ENCODER_INTERNAL_FRAME_HEADER_H_
#define QUILLFEN_ENCODER_INTERNAL_FRAME_HEADER_H_

#include <cstdint>

#include "encoder/internal/bitstream_writer.h"

namespace quillfen {

// Bits of the header, the fixed cost of every frame.
constexpr std::int32_t kFrameHeaderBits = 32;
constexpr std::uint32_t kSyncWord = 4095;

// The fields of the MPEG audio frame header, in header order (ISO/IEC 11172-3, 2.4.2.3).
struct FrameHeaderInfo {
  std::int32_t version = 0;                 // ID bit: 1 = MPEG-1
  std::int32_t layer = 0;                   // layer number; written as 4 - layer
  std::int32_t errorProtection = 0;         // 1 = CRC present; written inverted as protection_bit
  std::int32_t bitrateIndex = 0;            // 4-bit bit-rate index, 1 to 14 in a usable stream
  std::int32_t samplingFrequencyIndex = 0;  // 0 = 44.1 kHz
  std::int32_t padding = 0;                 // padding bit of the frame being written
  std::int32_t privateBit = 0;
  std::int32_t mode = 0;  // 0 stereo, 3 single channel
  std::int32_t modeExtension = 0;
  std::int32_t copyright = 0;
  std::int32_t originalCopy = 0;
  std::int32_t emphasis = 0;
};

struct FrameConfig;

// Writes the header of *config.header (with its current padding bit): kFrameHeaderBits bits.
void WriteFrameHeader(const FrameConfig& config, BitstreamWriter& writer);

}  // namespace quillfen

#endif  // QUILLFEN_ENCODER_INTERNAL_FRAME_HEADER_H_
