// The 32-bit MPEG audio frame header of a Layer II frame.
//
// Fields, most significant bit first: syncword 12 bits (4095), ID 1 (version), layer 2
// (4 - layer), protection_bit 1 (1 when errorProtection is 0), bitrate_index 4,
// sampling_frequency 2, padding_bit 1, private_bit 1, mode 2, mode_extension 2, copyright 1,
// original/copy 1, emphasis 2. For this encoder's streams the bytes are 0xFF, 0xFD,
// bitrateIndex x 16 + padding x 2, 0x04. No CRC word follows.
#ifndef QUILLFEN_ENCODER_FRAME_HEADER_H_
#define QUILLFEN_ENCODER_FRAME_HEADER_H_

#include "encoder/bitstream_writer.h"
#include "encoder/encoder_config.h"

namespace quillfen {

constexpr std::uint32_t kSyncWord = 4095;

// Writes the header of *config.header (with its current padding bit): 32 bits.
void WriteFrameHeader(const FrameConfig& config, BitstreamWriter& writer);

}  // namespace quillfen

#endif  // QUILLFEN_ENCODER_FRAME_HEADER_H_
