// The builds of the quantizer's code loop: a portable one, and on 64-bit x86 hosts an AVX-512
// one chosen at run time where the processor has it. Every build makes exactly the codes of
// QuantizeSample, lane by lane; QuantizeSubbands uses the last one listed.
#ifndef QUILLFEN_ENCODER_QUANTIZER_KERNELS_H_
#define QUILLFEN_ENCODER_QUANTIZER_KERNELS_H_

#include "encoder/quantizer.h"

namespace quillfen {

// The codes of QuantizeSubbands for the allocated subbands below the limit (codes of the other
// entries untouched), without its messages and without zeroing the codes from the limit up.
// Returns true when an allocated sample lies beyond its scale factor.
using QuantizeCodesFn = bool (*)(const ScaleIndexArray& scaleIndex, const SubbandSamples& sbSample,
                                 const AllocationArray& allocation, SampleCodeArray& subband,
                                 const FrameConfig& config);

struct QuantizerBuild {
  const char* name;
  QuantizeCodesFn codes;
};
struct QuantizerBuildList {
  const QuantizerBuild* builds;
  int count;
};

// The builds that this processor runs, the portable one first. Never empty.
QuantizerBuildList AvailableQuantizerBuilds();

// The AVX-512 build (quantizer_avx512.cc): present when QUILLFEN_AVX_KERNELS is defined; call
// it only where the processor supports AVX-512F and AVX-512VL.
bool QuantizeCodesAvx512(const ScaleIndexArray& scaleIndex, const SubbandSamples& sbSample,
                         const AllocationArray& allocation, SampleCodeArray& subband,
                         const FrameConfig& config);

}  // namespace quillfen

#endif  // QUILLFEN_ENCODER_QUANTIZER_KERNELS_H_
