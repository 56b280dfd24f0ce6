/*
 * Splits the average frame length into whole slots and a remainder: 192 kbit/s at 44.1 kHz gives
 * 26.122 x 24, so 626 and about 0.94.
 */
#include "encoder/internal/frame_slots.h"

#include "common/frame_geometry.h"
#include "encoder/bitrate_tables.h"

namespace quillfen {

FrameGeometry ComputeFrameGeometry(std::int32_t bitrateIndex, std::int32_t samplingFrequencyIndex) {
  const double average = (kSamplesPerFrame / kSamplingFrequencyKhz[samplingFrequencyIndex]) *
                         (static_cast<double>(kLayer2BitrateKbps[bitrateIndex]) / kBitsPerSlot);
  const auto whole = static_cast<std::int32_t>(average);
  return {whole, average - whole};
}

}  // namespace quillfen
