// Layer II quantization and sample coding: subband samples to integer codes, and the codes
// into the frame, one per sample or three samples to one codeword.
//
// A sample x, normalised by its part's scale factor, becomes y = A x + B with the class's
// coefficients; a negative y is raised by 1 and gets the top bit 0, otherwise the top bit is 1;
// the code is the top bit over floor(y x 2^(n-1)), n being the bit count of the step number.
// This is the two's-complement code of the standard with its most significant bit inverted,
// so x from -1 to just below +1 gives codes 0 to steps - 1.
#ifndef QUILLFEN_ENCODER_INTERNAL_QUANTIZER_H_
#define QUILLFEN_ENCODER_INTERNAL_QUANTIZER_H_

#include <cstdint>

#include "encoder/internal/bitstream_writer.h"
#include "encoder/internal/frame_config.h"
#include "encoder/internal/scale_factors.h"

namespace quillfen {

constexpr int kQuantClasses = 17;

// Layer II quantization coefficients A and B per quantization class (quantizer_tables.cc):
// the nine-decimal values of the standard, used as they stand.
extern const double kQuantCoefficientA[kQuantClasses];
extern const double kQuantCoefficientB[kQuantClasses];
// Bit count n per quantization class: the smallest n with 2^n >= steps.
extern const std::int32_t kQuantCodeBits[kQuantClasses];

using SampleCodeArray = std::uint32_t[kChannels][kParts][kSamplesPerPart][kSubbands];

// The code of one sample. `x` is the sample divided by its scale factor, normally in [-1, 1];
// `entry` is a nonzero allocation entry. Codes are clipped to 0 .. steps - 1: a sample equal
// to its scale factor (or within about 1e-9 of it) otherwise yields `steps` itself in several
// classes, which a decoder cannot reconstruct and which, in the grouped quantizers, would
// spill into the next sample of the codeword.
std::uint32_t QuantizeSample(double x, const AllocationEntry& entry);

// What QuantizeSubbands found: every quantized sample within its scale factor, or at least
// one beyond it (a part louder than the largest scale factor, which the filterbank cannot
// produce: a fault upstream).
enum class QuantizeStatus { kScaled, kNotScaled };

// For parts 0..2, samples 0..11, subbands below config.subbandLimit and channels below
// config.channelCount whose allocation is not 0: subband = the code of sbSample divided by
// kScaleFactorTable[scaleIndex]. A normalised magnitude above 1.0 prints "Not scaled properly
// %d %d %d %d\n" (channel, part, sample, subband) on standard output, is still quantized, and
// makes the result kNotScaled. Codes of entries with allocation 0 are left as they are; every
// code from the subband limit up is set to 0. Requires a loaded allocation table. The codes are
// made by the build of the code loop of the process's kernel level (common/kernel_level.h; the
// builds are internal to encoder/), each with the codes of QuantizeSample.
[[nodiscard]] QuantizeStatus QuantizeSubbands(const ScaleIndexArray& scaleIndex,
                                              const SubbandSamples& sbSample,
                                              const AllocationArray& allocation,
                                              SampleCodeArray& subband, const FrameConfig& config);

// Writes the codes of the entries with a nonzero allocation: for parts 0..2 and granules 0..3
// (samples 3g to 3g + 2), subbands ascending, channels inner. Ungrouped quantizers write the
// three codes in `bits` bits each; grouped ones (3, 5, 9 steps) one codeword t0 + steps x (t1 +
// steps x t2) in `bits` bits.
void WriteSamples(const SampleCodeArray& subband, const AllocationArray& allocation,
                  const FrameConfig& config, BitstreamWriter& writer);

}  // namespace quillfen

#endif  // QUILLFEN_ENCODER_INTERNAL_QUANTIZER_H_
