// Layer II scale factors: the scale factor of each part (12 subband samples) of each subband,
// the choice of how many of a subband's three scale factors are transmitted, and their
// coding, as ISO/IEC 11172-3 describes them for Layer II.
//
// Array layout, channel first: sbSample [channel][part 0..2][sample 0..11][subband 0..31],
// scaleIndex [channel][part][subband], scaleSelect [channel][subband].
#ifndef QUILLFEN_ENCODER_INTERNAL_SCALE_FACTORS_H_
#define QUILLFEN_ENCODER_INTERNAL_SCALE_FACTORS_H_

#include <cstdint>

#include "encoder/internal/bitstream_writer.h"
#include "encoder/internal/frame_config.h"

namespace quillfen {

constexpr int kParts = 3;
constexpr int kSamplesPerPart = 12;
constexpr int kScaleFactorCount = 64;
constexpr std::uint32_t kQuietScaleIndex = 62;   // the smallest real scale factor
constexpr std::uint32_t kUnusedScaleIndex = 63;  // subbands at and above the subband limit

// The 64 scale factors (scale_factor_tables.cc), decreasing with the index: entry i is
// 2^(1 - i/3) to 14 decimals for i = 0 to 62 (2.0 down to 1.20155435e-6), entry 63 is 1e-20.
extern const double kScaleFactorTable[kScaleFactorCount];

// Scale factors transmitted per selection code 0 to 3: {3, 2, 1, 2}, 6 bits each.
extern const std::int32_t kScaleFactorsPerSelection[4];

// The 25 transmission patterns, indexed by 5 x class(i0 - i1) + class(i1 - i2). Each is three
// hexadecimal digits, the first for part 0: 1, 2, 3 = the scale factor of part 0, 1, 2;
// 4 = the largest scale factor of the subband.
extern const std::int32_t kTransmissionPatternTable[25];

using SubbandSamples = double[kChannels][kParts][kSamplesPerPart][kSubbands];
using ScaleIndexArray = std::uint32_t[kChannels][kParts][kSubbands];
using ScaleSelectArray = std::int32_t[kChannels][kSubbands];
using AllocationArray = std::int32_t[kChannels][kSubbands];

// For channels below `channelCount` (1 or 2), every part and every subband below
// `subbandLimit` (0 to 32): scaleIndex = the largest index i in 0..62 whose scale factor is
// not below the part's peak magnitude (the smallest such scale factor), 0 when the peak
// exceeds 2.0. Subbands from `subbandLimit` up get 63 in every part of those channels.
void ComputeScaleFactors(const SubbandSamples& sbSample, ScaleIndexArray& scaleIndex,
                         std::int32_t channelCount, std::int32_t subbandLimit);

// For each channel and subband below config.subbandLimit: classifies the two index
// differences, looks up the transmission pattern, rewrites the three indexes to the ones that
// are transmitted (never to a larger index) and sets the selection code 0 to 3.
void SelectScaleFactorTransmission(ScaleIndexArray& scaleIndex, ScaleSelectArray& scaleSelect,
                                   const FrameConfig& config);

// Writes, for the subbands below config.subbandLimit (outer, ascending) and the channels
// (inner) whose allocation is not 0: first all selection codes (2 bits each), then all
// transmitted scale-factor indexes (6 bits each; code 0: parts 0, 1, 2; codes 1 and 3: parts
// 0 and 2; code 2: part 0).
void WriteScaleFactors(const AllocationArray& allocation, const ScaleSelectArray& scaleSelect,
                       const ScaleIndexArray& scaleIndex, const FrameConfig& config,
                       BitstreamWriter& writer);

}  // namespace quillfen

#endif  // QUILLFEN_ENCODER_INTERNAL_SCALE_FACTORS_H_
