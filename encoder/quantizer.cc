#include "encoder/quantizer.h"

#include <cmath>
#include <cstdio>

std::uint32_t QuantizeSample(double x, const AllocationEntry& entry) {
  const std::int32_t q = entry.quantClass;
  const std::int32_t topBit = 1 << (kQuantCodeBits[q] - 1);
  double y = kQuantCoefficientA[q] * x + kQuantCoefficientB[q];
  bool top = true;
  if (y < 0) {
    y = y + 1.0;
    top = false;
  }
  // y lies in [0, 1] for |x| <= 1. Beyond that (a part louder than the largest scale factor,
  // which the filterbank never produces) it may not: the truncation goes through a wide signed
  // integer and the clip below keeps the code inside the quantizer's range.
  auto code = static_cast<std::int64_t>(y * topBit);
  if (top) code |= topBit;
  const std::int64_t highest = entry.steps - 1;
  if (code > highest) code = highest;
  if (code < 0) code = 0;
  return static_cast<std::uint32_t>(code);
}

void QuantizeSubbands(const ScaleIndexArray& scale_index, const SubbandSamples& sb_sample,
                      const AllocationArray& allocation, SampleCodeArray& subband,
                      const FrameConfig& config) {
  const AllocationTable& table = *config.allocationTable;
  const std::int32_t limit = config.subbandLimit;
  const std::int32_t channels = config.channelCount;
  for (int p = 0; p < kParts; ++p) {
    for (int j = 0; j < kSamplesPerPart; ++j) {
      for (std::int32_t s = 0; s < limit; ++s) {
        for (std::int32_t c = 0; c < channels; ++c) {
          const std::int32_t k = allocation[c][s];
          if (k == 0) continue;
          const double x = sb_sample[c][p][j][s] / kScaleFactorTable[scale_index[c][p][s]];
          if (std::fabs(x) > 1.0) {
            std::printf("Not scaled properly %d %d %d %d\n", c, p, j, s);
          }
          subband[c][p][j][s] = QuantizeSample(x, table.entry[s][k]);
        }
      }
    }
  }
  for (int c = 0; c < kChannels; ++c) {
    for (int p = 0; p < kParts; ++p) {
      for (int j = 0; j < kSamplesPerPart; ++j) {
        for (int s = limit; s < kSubbands; ++s) subband[c][p][j][s] = 0;
      }
    }
  }
}

void WriteSamples(const SampleCodeArray& subband, const AllocationArray& allocation,
                  const FrameConfig& config, BitstreamWriter& writer) {
  const AllocationTable& table = *config.allocationTable;
  const std::int32_t limit = config.subbandLimit;
  const std::int32_t channels = config.channelCount;
  for (int p = 0; p < kParts; ++p) {
    for (int g = 0; g < 4; ++g) {
      const int j = 3 * g;
      for (std::int32_t s = 0; s < limit; ++s) {
        for (std::int32_t c = 0; c < channels; ++c) {
          const std::int32_t k = allocation[c][s];
          if (k == 0) continue;
          const AllocationEntry& e = table.entry[s][k];
          const std::uint32_t t0 = subband[c][p][j][s];
          const std::uint32_t t1 = subband[c][p][j + 1][s];
          const std::uint32_t t2 = subband[c][p][j + 2][s];
          if (e.grouping == 3) {
            WriteBits(writer, t0, e.bits);
            WriteBits(writer, t1, e.bits);
            WriteBits(writer, t2, e.bits);
          } else {
            const auto steps = static_cast<std::uint32_t>(e.steps);
            WriteBits(writer, t0 + steps * (t1 + steps * t2), e.bits);
          }
        }
      }
    }
  }
}
