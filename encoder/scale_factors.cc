#include "encoder/internal/scale_factors.h"

#include <bit>
#include <cmath>

namespace quillfen {

namespace {

// Class of a difference of two scale-factor indexes: <= -3, -2..-1, 0, 1..2, >= 3.
int DifferenceClass(std::int32_t d) {
  if (d <= -3) return 0;
  if (d < 0) return 1;
  if (d == 0) return 2;
  if (d < 3) return 3;
  return 4;
}

// The index of the smallest scale factor that is not below `peak` (0 or more, finite or not):
// the first index from 62 downward whose factor holds the peak, 0 when none does (a peak
// above 2.0). The factors fall strictly with the index, so the indexes whose factor holds the
// peak are 0 up to some m. Factor i is 2^(1 - i/3) to 14 decimals, so the binary exponent E
// of the peak (2^E <= peak < 2^(E+1)) places m within eight indexes from w = -3E - 2: the
// factor at w is about 2^(E + 5/3), above the peak, and the one at w + 8 about 2^(E - 1),
// below it. m is then w - 1 plus the count of the eight factors from w that hold the peak:
// eight independent comparisons where a search would wait on each of its steps in turn. (At
// the ends w is held to 0 .. 55, which keeps both properties that matter: no factor from w + 8
// on holds a peak of exponent -1 or more, and every factor up to 62 holds one below 2^-18.)
std::uint32_t ScaleIndexFor(double peak) {
  constexpr int kWindow = 8;
  constexpr std::int64_t kLastStart = kQuietScaleIndex + 1 - kWindow;
  const auto bits = std::bit_cast<std::uint64_t>(peak);
  const std::int64_t exponent = static_cast<std::int64_t>((bits >> 52) & 0x7FF) - 1023;
  std::int64_t start = -3 * exponent - 2;
  start = start < 0 ? 0 : start;
  start = start > kLastStart ? kLastStart : start;
  std::int64_t index = start - 1;
  for (int d = 0; d < kWindow; ++d) {
    index += peak <= kScaleFactorTable[start + d] ? 1 : 0;
  }
  return static_cast<std::uint32_t>(index < 0 ? 0 : index);
}

}  // namespace

void ComputeScaleFactors(const SubbandSamples& sbSample, ScaleIndexArray& scaleIndex,
                         std::int32_t channelCount, std::int32_t subbandLimit) {
  for (std::int32_t c = 0; c < channelCount; ++c) {
    for (int p = 0; p < kParts; ++p) {
      // The peaks of all subbands side by side, sample by sample: the rows are contiguous.
      double peak[kSubbands];
      for (int s = 0; s < kSubbands; ++s) peak[s] = 0.0;
      for (int j = 0; j < kSamplesPerPart; ++j) {
        const double* const row = sbSample[c][p][j];
        for (int s = 0; s < kSubbands; ++s) {
          const double magnitude = std::fabs(row[s]);
          peak[s] = magnitude > peak[s] ? magnitude : peak[s];
        }
      }
      for (std::int32_t s = 0; s < subbandLimit; ++s) {
        scaleIndex[c][p][s] = ScaleIndexFor(peak[s]);
      }
      for (std::int32_t s = subbandLimit; s < kSubbands; ++s) {
        scaleIndex[c][p][s] = kUnusedScaleIndex;
      }
    }
  }
}

void SelectScaleFactorTransmission(ScaleIndexArray& scaleIndex, ScaleSelectArray& scaleSelect,
                                   const FrameConfig& config) {
  for (std::int32_t c = 0; c < config.channelCount; ++c) {
    for (std::int32_t s = 0; s < config.subbandLimit; ++s) {
      std::uint32_t& i0 = scaleIndex[c][0][s];
      std::uint32_t& i1 = scaleIndex[c][1][s];
      std::uint32_t& i2 = scaleIndex[c][2][s];
      const auto d1 = static_cast<std::int32_t>(i0) - static_cast<std::int32_t>(i1);
      const auto d2 = static_cast<std::int32_t>(i1) - static_cast<std::int32_t>(i2);
      switch (kTransmissionPatternTable[5 * DifferenceClass(d1) + DifferenceClass(d2)]) {
        case 0x123:
          scaleSelect[c][s] = 0;
          break;
        case 0x122:
          i2 = i1;
          scaleSelect[c][s] = 3;
          break;
        case 0x133:
          i1 = i2;
          scaleSelect[c][s] = 3;
          break;
        case 0x113:
          i1 = i0;
          scaleSelect[c][s] = 1;
          break;
        case 0x111:
          i1 = i2 = i0;
          scaleSelect[c][s] = 2;
          break;
        case 0x222:
          i0 = i2 = i1;
          scaleSelect[c][s] = 2;
          break;
        case 0x333:
          i0 = i1 = i2;
          scaleSelect[c][s] = 2;
          break;
        case 0x444: {
          const std::uint32_t smallest = i0 < i2 ? i0 : i2;
          i0 = i1 = i2 = smallest;
          scaleSelect[c][s] = 2;
          break;
        }
      }
    }
  }
}

void WriteScaleFactors(const AllocationArray& allocation, const ScaleSelectArray& scaleSelect,
                       const ScaleIndexArray& scaleIndex, const FrameConfig& config,
                       BitstreamWriter& writer) {
  const std::int32_t limit = config.subbandLimit;
  const std::int32_t channels = config.channelCount;
  for (std::int32_t s = 0; s < limit; ++s) {
    for (std::int32_t c = 0; c < channels; ++c) {
      if (allocation[c][s] != 0)
        WriteBits(writer, static_cast<std::uint32_t>(scaleSelect[c][s]), 2);
    }
  }
  for (std::int32_t s = 0; s < limit; ++s) {
    for (std::int32_t c = 0; c < channels; ++c) {
      if (allocation[c][s] == 0) continue;
      switch (scaleSelect[c][s]) {
        case 0:
          WriteBits(writer, scaleIndex[c][0][s], 6);
          WriteBits(writer, scaleIndex[c][1][s], 6);
          WriteBits(writer, scaleIndex[c][2][s], 6);
          break;
        case 1:
        case 3:
          WriteBits(writer, scaleIndex[c][0][s], 6);
          WriteBits(writer, scaleIndex[c][2][s], 6);
          break;
        case 2:
          WriteBits(writer, scaleIndex[c][0][s], 6);
          break;
      }
    }
  }
}

}  // namespace quillfen
