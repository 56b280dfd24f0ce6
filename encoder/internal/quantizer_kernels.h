// The builds of the quantizer's code loop: a portable one, and where the build has
// QUILLFEN_VECTOR_KERNELS an AVX-512 one. Every build makes exactly the codes of
// QuantizeSample, lane by lane; QuantizeSubbands runs the build of the process's kernel level
// (common/kernel_level.h).
#ifndef QUILLFEN_ENCODER_INTERNAL_QUANTIZER_KERNELS_H_
#define QUILLFEN_ENCODER_INTERNAL_QUANTIZER_KERNELS_H_

#include <span>

#include "common/kernel_level.h"
#include "encoder/internal/quantizer.h"

namespace quillfen {

// The codes of QuantizeSubbands for the allocated subbands below the limit (codes of the other
// entries untouched), without its messages and without zeroing the codes from the limit up.
// Returns true when an allocated sample lies beyond its scale factor.
using QuantizeCodesFn = bool (*)(const ScaleIndexArray& scaleIndex, const SubbandSamples& sbSample,
                                 const AllocationArray& allocation, SampleCodeArray& subband,
                                 const FrameConfig& config);

struct QuantizerBuild {
  const char* name;
  KernelLevel level;  // the lowest level that runs it
  QuantizeCodesFn codes;
};

// Every build this library carries, in ascending level, the portable one first. The array
// lives for the process.
std::span<const QuantizerBuild> QuantizerBuilds();

// The build QuantizeSubbands runs in this process: PickKernelBuild of QuantizerBuilds() at
// ActiveKernelLevel(), chosen on the first call.
const QuantizerBuild& ChosenQuantizerBuild();

// The AVX-512 build (quantizer_avx512.cc, compiled for that level): present with
// QUILLFEN_VECTOR_KERNELS; call it only at that level.
bool QuantizeCodesAvx512(const ScaleIndexArray& scaleIndex, const SubbandSamples& sbSample,
                         const AllocationArray& allocation, SampleCodeArray& subband,
                         const FrameConfig& config);

}  // namespace quillfen

#endif  // QUILLFEN_ENCODER_INTERNAL_QUANTIZER_KERNELS_H_
