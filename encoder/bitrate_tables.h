// Bit rates and sampling frequencies of MPEG-1 Audio Layer II, by their header indexes
// (bitrate_tables.cc).
#ifndef QUILLFEN_ENCODER_BITRATE_TABLES_H_
#define QUILLFEN_ENCODER_BITRATE_TABLES_H_

#include <cstdint>

namespace quillfen {

constexpr int kFirstValidBitrateIndex = 1;
constexpr int kLastValidBitrateIndex = 14;

// Layer II bit rates in kbit/s by bit-rate index 0 to 15 (0: free format; 15: forbidden, held
// as 0 here).
extern const std::int32_t kLayer2BitrateKbps[16];
// Sampling frequencies in kHz by sampling-frequency index 0 to 3 (3 reserved, held as 0.0).
extern const double kSamplingFrequencyKhz[4];

// True for the bit-rate indexes that give a usable frame size (1 to 14).
inline bool IsValidBitrateIndex(std::int32_t bitrateIndex) {
  return bitrateIndex >= kFirstValidBitrateIndex && bitrateIndex <= kLastValidBitrateIndex;
}

}  // namespace quillfen

#endif  // QUILLFEN_ENCODER_BITRATE_TABLES_H_
