#include "capture/resampler.h"

#include <cstddef>

#include "capture/media_buffer_view.h"

namespace quillfen {

namespace {

std::int16_t ReadSample(const std::uint8_t* bytes) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes[0]) |
                                   static_cast<std::uint16_t>(bytes[1]) << 8);
}

// InterpolateSample's arithmetic, kept here so that the conversion loop inlines it: in the
// position-independent module a call to the exported function could not be.
inline std::int16_t Interpolate(std::int16_t earlier, std::int16_t later, std::uint32_t weight) {
  // The difference spans 17 bits and the product up to 33; the shift of a negative product is
  // arithmetic, i.e. the division rounds toward negative infinity.
  const std::int64_t difference = static_cast<std::int64_t>(later) - earlier;
  const std::int64_t step = (difference * static_cast<std::int64_t>(weight)) >> 16;
  return static_cast<std::int16_t>(earlier + step);
}

}  // namespace

void ResetResampler(ResamplerState& state) { state = ResamplerState{}; }

std::int16_t InterpolateSample(std::int16_t earlier, std::int16_t later, std::uint32_t weight) {
  return Interpolate(earlier, later, weight);
}

void ConvertPairs(ResamplerState& state, const std::uint8_t* pairs, std::int32_t pairCount,
                  FrameAssembly& frames, FrameSink& sink) {
  if (pairCount <= 0) return;
  std::int32_t position = state.resamplePosition;
  std::uint32_t phase = state.resamplePhase;
  while (position < pairCount) {
    const std::uint8_t* later = pairs + static_cast<std::ptrdiff_t>(position) * kInputPairBytes;
    std::int16_t earlierLeft, earlierRight;
    if (position > 0) {
      earlierLeft = ReadSample(later - kInputPairBytes);
      earlierRight = ReadSample(later - kInputPairBytes + 2);
    } else {
      earlierLeft = state.lastInputPair[0];
      earlierRight = state.lastInputPair[1];
    }
    const std::uint32_t weight = phase >> 14;  // 0 to 65536
    AppendToFrame(frames, Interpolate(earlierLeft, ReadSample(later), weight),
                  Interpolate(earlierRight, ReadSample(later + 2), weight), sink);
    // A phase of exactly kPhaseOne stays unreduced: weight 65536, the later pair itself.
    phase += kResampleStep;
    while (phase > kPhaseOne) {
      phase -= kPhaseOne;
      ++position;
    }
  }
  const std::uint8_t* last = pairs + static_cast<std::ptrdiff_t>(pairCount - 1) * kInputPairBytes;
  state.lastInputPair[0] = ReadSample(last);
  state.lastInputPair[1] = ReadSample(last + 2);
  state.resamplePosition = position - pairCount;
  state.resamplePhase = phase;
}

}  // namespace quillfen
