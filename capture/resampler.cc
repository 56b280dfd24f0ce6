#include "capture/resampler.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "capture/internal/resampler_kernels.h"
#include "capture/media_buffer_view.h"

namespace quillfen {

namespace {

std::int16_t ReadSample(const std::uint8_t* bytes) {
  if constexpr (std::endian::native == std::endian::little) {
    // The same value in one load.
    std::int16_t value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
  } else {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes[0]) |
                                     static_cast<std::uint16_t>(bytes[1]) << 8);
  }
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

constexpr ResamplerKernels kBuilds[] = {
    {"scalar", KernelLevel::kSse2, nullptr},
#if defined(QUILLFEN_VECTOR_KERNELS)
    {"avx512", KernelLevel::kAvx512, ConvertGroupsAvx512},
#endif
};

}  // namespace

void ResetResampler(ResamplerState& state) { state = ResamplerState{}; }

std::int16_t InterpolateSample(std::int16_t earlier, std::int16_t later, std::uint32_t weight) {
  return Interpolate(earlier, later, weight);
}

// One output instant further: kResampleStep onto the phase, and one pair forward for each
// kPhaseOne it then exceeds. The phase lies in 0 to kPhaseOne before the step and below 2^32
// after it (kPhaseOne + kResampleStep < 2^32), so the count of whole kPhaseOne above it is
// (phase - 1) >> 30, 1 or 2: the reduction loop's result without its branch.
inline void Advance(std::int32_t& position, std::uint32_t& phase) {
  phase += kResampleStep;
  const std::uint32_t moves = (phase - 1) >> 30;
  phase -= moves << 30;
  position += static_cast<std::int32_t>(moves);
}

static_assert(kPhaseOne == 1u << 30, "Advance reduces by shifts");
static_assert(std::uint64_t{kPhaseOne} + kResampleStep < (std::uint64_t{1} << 32),
              "the phase after a step fits 32 bits");
static_assert(kResampleStep > kPhaseOne && kResampleStep < 2 * kPhaseOne,
              "a step moves one or two pairs");

std::span<const ResamplerKernels> ResamplerKernelBuilds() { return kBuilds; }

const ResamplerKernels& ChosenResamplerKernels() {
  static const ResamplerKernels& chosen =
      PickKernelBuild(ResamplerKernelBuilds(), ActiveKernelLevel());
  return chosen;
}

void ConvertPairs(ResamplerState& state, const std::uint8_t* pairs, std::int32_t pairCount,
                  FrameAssembly& frames, FrameSink& sink) {
  ConvertPairsWith(ChosenResamplerKernels(), state, pairs, pairCount, frames, sink);
}

void ConvertPairsWith(const ResamplerKernels& kernels, ResamplerState& state,
                      const std::uint8_t* pairs, std::int32_t pairCount, FrameAssembly& frames,
                      FrameSink& sink) {
  if (pairCount <= 0) return;
  const ConvertGroupsFn convertGroups = kernels.groups;
  std::int32_t position = state.resamplePosition;
  std::uint32_t phase = state.resamplePhase;
  // An instant between the previous buffer's last pair and this buffer's first (one at most:
  // every step moves on at least one pair).
  if (position == 0) {
    const std::uint32_t weight = phase >> 14;  // 0 to 65536
    AppendToFrame(frames, Interpolate(state.lastInputPair[0], ReadSample(pairs), weight),
                  Interpolate(state.lastInputPair[1], ReadSample(pairs + 2), weight), sink);
    Advance(position, phase);
  }
  while (position < pairCount) {
    if (convertGroups != nullptr) {
      // Whole groups of eight while the frame has room for them and the last instant of each
      // has its later pair inside the buffer: a group moves on 8 or 9 pairs, and its eighth
      // instant lies at most 8 pairs past its first.
      const std::int32_t ahead = pairCount - position - 9;
      const int byBuffer = ahead >= 0 ? ahead / 9 + 1 : 0;
      const int byFrame = (kSamplesPerFrame - frames.frameFill) / 8;
      const int groups = byBuffer < byFrame ? byBuffer : byFrame;
      if (groups > 0) {
        convertGroups(pairs, position, phase, frames.frameSamples[0] + frames.frameFill,
                      frames.frameSamples[1] + frames.frameFill, groups);
        frames.frameFill += 8 * groups;
        if (frames.frameFill == kSamplesPerFrame) {
          sink.TakeFrame(frames.frameSamples);
          frames.frameFill = 0;
        }
        continue;
      }
    }
    const std::uint8_t* later = pairs + static_cast<std::ptrdiff_t>(position) * kInputPairBytes;
    const std::uint8_t* earlier = later - kInputPairBytes;
    // A phase of exactly kPhaseOne stays unreduced: weight 65536, the later pair itself.
    const std::uint32_t weight = phase >> 14;  // 0 to 65536
    AppendToFrame(frames, Interpolate(ReadSample(earlier), ReadSample(later), weight),
                  Interpolate(ReadSample(earlier + 2), ReadSample(later + 2), weight), sink);
    Advance(position, phase);
  }
  const std::uint8_t* last = pairs + static_cast<std::ptrdiff_t>(pairCount - 1) * kInputPairBytes;
  state.lastInputPair[0] = ReadSample(last);
  state.lastInputPair[1] = ReadSample(last + 2);
  state.resamplePosition = position - pairCount;
  state.resamplePhase = phase;
}

}  // namespace quillfen
