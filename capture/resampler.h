// The 48 kHz to 44.1 kHz converter and the assembly of 1152-sample frames.
//
// Linear interpolation in fixed point: output instants advance by kResampleStep units of
// 2^-30 input pairs. Position and phase carry across buffers, so the output does not depend on
// how the input is divided: 48000 input pairs give exactly 44100 output samples per channel.
#ifndef QUILLFEN_CAPTURE_RESAMPLER_H_
#define QUILLFEN_CAPTURE_RESAMPLER_H_

#include <cstdint>

namespace quillfen {

constexpr int kFrameSamples = 1152;  // samples per channel of one frame
constexpr int kInputPairBytes = 4;   // left then right, each signed 16-bit little-endian

// 48000/44100 x 2^30 (1168698583.9456) rounded to the nearest integer.
constexpr std::uint32_t kResampleStep = 1168698584u;
// A phase of kPhaseOne is the later pair itself.
constexpr std::uint32_t kPhaseOne = 0x40000000u;

struct FrameAssembly {
  // The frame being assembled, channel 0 left, channel 1 right, in time order.
  std::int16_t frameSamples[2][kFrameSamples] = {};
  std::int32_t frameFill = 0;  // converted samples already in frameSamples, 0 to 1151
  // Index, within the current input buffer, of the input pair that follows the next output
  // instant; 0 means the instant lies between lastInputPair and pair 0 of the buffer.
  std::int32_t resamplePosition = 1;
  // Where the next output instant lies between the pair before resamplePosition (0) and the
  // pair at it (kPhaseOne), in units of 2^-30.
  std::uint32_t resamplePhase = 0;
  std::int16_t lastInputPair[2] = {0, 0};  // the last whole input pair of the previous buffer
};

// The start state of every capture: no samples gathered, position 1, phase 0, last pair 0, 0.
// The first output sample of a capture then equals its first input pair.
void ResetFrameAssembly(FrameAssembly& assembly);

// One interpolated sample between `earlier` and `later` at `weight` (0 to 65536, in units of
// 2^-16 of the distance): earlier + floor((later - earlier) x weight / 65536). The result lies
// between the two samples.
std::int16_t InterpolateSample(std::int16_t earlier, std::int16_t later, std::uint32_t weight);

// Receives each full frame as it completes.
class FrameSink {
 public:
  virtual void TakeFrame(const std::int16_t (&frame)[2][kFrameSamples]) = 0;

 protected:
  ~FrameSink() = default;
};

// Converts the `pairCount` whole input pairs at `pairs` (4 bytes each), appending the output
// samples to the frame being assembled and handing every full frame to `sink` (after which
// the frame starts again empty). Afterwards lastInputPair is the buffer's last pair and the
// position is moved back by `pairCount`. A buffer without whole pairs changes nothing.
void ConvertPairs(FrameAssembly& assembly, const std::uint8_t* pairs, std::int32_t pairCount,
                  FrameSink& sink);

}  // namespace quillfen

#endif  // QUILLFEN_CAPTURE_RESAMPLER_H_
