// The slot account of a Layer II stream: how many bytes (slots) a frame takes on average at a
// bit rate, split into whole slots and the fraction that the padding slots make up.
#ifndef QUILLFEN_ENCODER_INTERNAL_FRAME_SLOTS_H_
#define QUILLFEN_ENCODER_INTERNAL_FRAME_SLOTS_H_

#include <cstdint>

namespace quillfen {

constexpr std::int32_t kBitsPerSlot = 8;

// The average frame length in slots is (1152 / sampling frequency in kHz) x (bit rate in
// kbit/s / 8), computed in double; wholeSlots is its integral part and slotFraction the rest.
struct FrameGeometry {
  std::int32_t wholeSlots;
  double slotFraction;
};

// Requires a valid bit-rate index and a sampling-frequency index of 0 to 2.
FrameGeometry ComputeFrameGeometry(std::int32_t bitrateIndex, std::int32_t samplingFrequencyIndex);

}  // namespace quillfen

#endif  // QUILLFEN_ENCODER_INTERNAL_FRAME_SLOTS_H_
