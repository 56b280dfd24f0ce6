// The builds of the converter's bulk loop (ConvertPairs, resampler.h): the baseline makes one
// output instant at a time; where the build has QUILLFEN_VECTOR_KERNELS, an AVX-512 build
// makes eight at once, with the samples of the one-at-a-time loop. The converter runs the
// build of the process's kernel level (common/kernel_level.h).
#ifndef QUILLFEN_CAPTURE_INTERNAL_RESAMPLER_KERNELS_H_
#define QUILLFEN_CAPTURE_INTERNAL_RESAMPLER_KERNELS_H_

#include <cstdint>
#include <span>

#include "capture/frame_assembly.h"
#include "capture/resampler.h"
#include "common/kernel_level.h"

namespace quillfen {

// Makes `groups` x 8 output samples per channel into left[0 ..] and right[0 ..], each the value
// the scalar loop gives: from the instant at `position` (1 or more, in pairs of the buffer at
// `pairs`) and `phase` (0 to kPhaseOne), which are moved on past the last sample made. Requires
// every sample's later pair to lie inside the buffer.
using ConvertGroupsFn = void (*)(const std::uint8_t* pairs, std::int32_t& position,
                                 std::uint32_t& phase, std::int16_t* left, std::int16_t* right,
                                 int groups);

struct ResamplerKernels {
  const char* name;
  KernelLevel level;       // the lowest level that runs it
  ConvertGroupsFn groups;  // null: every instant through the scalar loop
};

// Every build this library carries, in ascending level. The array lives for the process.
std::span<const ResamplerKernels> ResamplerKernelBuilds();

// The build ConvertPairs runs in this process: PickKernelBuild of ResamplerKernelBuilds() at
// ActiveKernelLevel(), chosen on the first call.
const ResamplerKernels& ChosenResamplerKernels();

// ConvertPairs with the given build: the same samples, state and frames whichever build.
void ConvertPairsWith(const ResamplerKernels& kernels, ResamplerState& state,
                      const std::uint8_t* pairs, std::int32_t pairCount, FrameAssembly& frames,
                      FrameSink& sink);

// The AVX-512 build (resampler_avx512.cc, compiled for that level): present with
// QUILLFEN_VECTOR_KERNELS; call it only at that level.
void ConvertGroupsAvx512(const std::uint8_t* pairs, std::int32_t& position, std::uint32_t& phase,
                         std::int16_t* left, std::int16_t* right, int groups);

}  // namespace quillfen

#endif  // QUILLFEN_CAPTURE_INTERNAL_RESAMPLER_KERNELS_H_
