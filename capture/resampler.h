// The 48 kHz to 44.1 kHz converter.
//
// Linear interpolation in fixed point: output instants advance by kResampleStep units of
// 2^-30 input pairs. Position and phase carry across buffers, so the output does not depend on
// how the input is divided: 48000 input pairs give exactly 44100 output samples per channel.
// The converted samples go into a FrameAssembly (capture/frame_assembly.h).
#ifndef QUILLFEN_CAPTURE_RESAMPLER_H_
#define QUILLFEN_CAPTURE_RESAMPLER_H_

#include <cstdint>

#include "capture/frame_assembly.h"

namespace quillfen {

// 48000/44100 x 2^30 (1168698583.9456) rounded to the nearest integer.
constexpr std::uint32_t kResampleStep = 1168698584u;
// A phase of kPhaseOne is the later pair itself.
constexpr std::uint32_t kPhaseOne = 0x40000000u;

struct ResamplerState {
  // Index, within the current input buffer, of the input pair that follows the next output
  // instant; 0 means the instant lies between lastInputPair and pair 0 of the buffer.
  std::int32_t resamplePosition = 1;
  // Where the next output instant lies between the pair before resamplePosition (0) and the
  // pair at it (kPhaseOne), in units of 2^-30.
  std::uint32_t resamplePhase = 0;
  std::int16_t lastInputPair[2] = {0, 0};  // the last whole input pair of the previous buffer
};

// The start state of every capture: position 1, phase 0, last pair 0, 0. With an empty frame
// assembly, the first output sample of a capture then equals its first input pair.
void ResetResampler(ResamplerState& state);

// One interpolated sample between `earlier` and `later` at `weight` (0 to 65536, in units of
// 2^-16 of the distance): earlier + floor((later - earlier) x weight / 65536). The result lies
// between the two samples.
std::int16_t InterpolateSample(std::int16_t earlier, std::int16_t later, std::uint32_t weight);

// Converts the `pairCount` whole input pairs at `pairs` (4 bytes each: left then right, signed
// 16-bit little-endian), appending the output samples to `frames`, which hands every full
// frame to `sink`. Afterwards lastInputPair is the buffer's last pair and the position is
// moved back by `pairCount`. A buffer without whole pairs changes nothing.
void ConvertPairs(ResamplerState& state, const std::uint8_t* pairs, std::int32_t pairCount,
                  FrameAssembly& frames, FrameSink& sink);

}  // namespace quillfen

#endif  // QUILLFEN_CAPTURE_RESAMPLER_H_
