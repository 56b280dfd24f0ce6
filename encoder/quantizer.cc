#include "encoder/internal/quantizer.h"

#include <cmath>
#include <cstdio>

#include "encoder/internal/quantizer_kernels.h"

namespace quillfen {

namespace {

// The constants of one quantizer, looked up once per subband instead of once per sample.
struct Quantizer {
  explicit Quantizer(const AllocationEntry& entry)
      : a(kQuantCoefficientA[entry.quantClass]),
        b(kQuantCoefficientB[entry.quantClass]),
        topBit(static_cast<double>(std::int32_t{1} << (kQuantCodeBits[entry.quantClass] - 1))),
        steps(static_cast<double>(entry.steps)),
        topBitCode(std::int32_t{1} << (kQuantCodeBits[entry.quantClass] - 1)),
        highest(entry.steps - 1) {}

  std::uint32_t Code(double x) const {
    // A negative y is raised by 1 and gets the top bit 0. The sign of a subband sample is a
    // coin toss, so this is done with arithmetic instead of a branch: adding 0.0 to a y that
    // is not negative leaves it as it is (a -0.0 becomes +0.0, which truncates to the same 0).
    const double raw = a * x + b;
    const std::int32_t negative = raw < 0;
    const double y = raw + (raw < 0 ? 1.0 : 0.0);
    const double product = y * topBit;
    const std::int32_t top = topBitCode & (negative - 1);
    // |A| + |B| is 1 in every class, so for |x| <= 1 |y| stays below 2 and |product| below
    // 2 topBit (65536 at most): a 32-bit truncation is the product's own. Anything else is a
    // part louder than the largest scale factor, which the filterbank never produces.
    if (std::fabs(x) <= 1.0) [[likely]]
      return Clip(static_cast<std::int32_t>(product) | top);
    return BeyondCode(product, top);
  }

  // The code of a sample beyond its scale factor (or NaN): the code of a truncation through a
  // 64-bit integer followed by the clip, as x86 makes it, from a truncation to 32 bits:
  //   product in [-1, steps]: the truncation itself, which a 32-bit one gives as well;
  //   below -1: a negative integer, clipped to 0; from `steps` up to 2^63: `highest`;
  //   2^63 and above, and NaN: the conversion's "integer indefinite" value (the most negative
  //   integer), which the clip turns into 0.
  // (A 64-bit conversion costs the i686 builds x87 stores and control-word changes per call.)
  std::uint32_t BeyondCode(double product, std::int32_t top) const {
    if (!(product < 0x1p63)) return 0;
    double held = product < steps ? product : steps;
    held = held > -1.0 ? held : -1.0;
    return Clip(static_cast<std::int32_t>(held) | top);
  }

  std::uint32_t Clip(std::int32_t code) const {
    code = code > highest ? highest : code;
    code = code < 0 ? 0 : code;
    return static_cast<std::uint32_t>(code);
  }

  double a;
  double b;
  double topBit;
  double steps;
  std::int32_t topBitCode;
  std::int32_t highest;
};

}  // namespace

std::uint32_t QuantizeSample(double x, const AllocationEntry& entry) {
  return Quantizer(entry).Code(x);
}

namespace {

bool QuantizeCodesPortable(const ScaleIndexArray& scaleIndex, const SubbandSamples& sbSample,
                           const AllocationArray& allocation, SampleCodeArray& subband,
                           const FrameConfig& config) {
  const AllocationTable& table = *config.allocationTable;
  const std::int32_t limit = config.subbandLimit;
  const std::int32_t channels = config.channelCount;
  // The codes do not depend on the order in which they are made: one quantizer at a time.
  bool unscaled = false;
  for (std::int32_t c = 0; c < channels; ++c) {
    for (std::int32_t s = 0; s < limit; ++s) {
      const std::int32_t k = allocation[c][s];
      if (k == 0) continue;
      const Quantizer quantizer(table.entry[s][k]);
      for (int p = 0; p < kParts; ++p) {
        const double scale = kScaleFactorTable[scaleIndex[c][p][s]];
        for (int j = 0; j < kSamplesPerPart; ++j) {
          const double x = sbSample[c][p][j][s] / scale;
          unscaled |= std::fabs(x) > 1.0;
          subband[c][p][j][s] = quantizer.Code(x);
        }
      }
    }
  }
  return unscaled;
}

constexpr QuantizerBuild kBuilds[] = {
    {"portable", KernelLevel::kSse2, QuantizeCodesPortable},
#if defined(QUILLFEN_VECTOR_KERNELS)
    {"avx512", KernelLevel::kAvx512, QuantizeCodesAvx512},
#endif
};

}  // namespace

std::span<const QuantizerBuild> QuantizerBuilds() { return kBuilds; }

const QuantizerBuild& ChosenQuantizerBuild() {
  static const QuantizerBuild& chosen = PickKernelBuild(QuantizerBuilds(), ActiveKernelLevel());
  return chosen;
}

QuantizeStatus QuantizeSubbands(const ScaleIndexArray& scaleIndex, const SubbandSamples& sbSample,
                                const AllocationArray& allocation, SampleCodeArray& subband,
                                const FrameConfig& config) {
  const std::int32_t limit = config.subbandLimit;
  const std::int32_t channels = config.channelCount;
  const bool unscaled =
      ChosenQuantizerBuild().codes(scaleIndex, sbSample, allocation, subband, config);
  // The check's messages, when there are any, in the order of parts, samples, subbands and
  // channels.
  if (unscaled) {
    for (int p = 0; p < kParts; ++p) {
      for (int j = 0; j < kSamplesPerPart; ++j) {
        for (std::int32_t s = 0; s < limit; ++s) {
          for (std::int32_t c = 0; c < channels; ++c) {
            if (allocation[c][s] == 0) continue;
            const double x = sbSample[c][p][j][s] / kScaleFactorTable[scaleIndex[c][p][s]];
            if (std::fabs(x) > 1.0) std::printf("Not scaled properly %d %d %d %d\n", c, p, j, s);
          }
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
  return unscaled ? QuantizeStatus::kNotScaled : QuantizeStatus::kScaled;
}

void WriteSamples(const SampleCodeArray& subband, const AllocationArray& allocation,
                  const FrameConfig& config, BitstreamWriter& writer) {
  const AllocationTable& table = *config.allocationTable;
  // The entries that carry codes, in the order each granule lists them (subbands ascending,
  // channels inside), found once rather than skipped in every granule.
  struct Coded {
    std::int32_t subband;
    std::int32_t channel;
    const AllocationEntry* entry;
  };
  Coded coded[kChannels * kSubbands];
  int count = 0;
  for (std::int32_t s = 0; s < config.subbandLimit; ++s) {
    for (std::int32_t c = 0; c < config.channelCount; ++c) {
      const std::int32_t k = allocation[c][s];
      if (k != 0) coded[count++] = {s, c, &table.entry[s][k]};
    }
  }
  for (int p = 0; p < kParts; ++p) {
    for (int g = 0; g < 4; ++g) {
      const int j = 3 * g;
      for (int n = 0; n < count; ++n) {
        const std::int32_t s = coded[n].subband;
        const std::int32_t c = coded[n].channel;
        const AllocationEntry& e = *coded[n].entry;
        const std::uint32_t t0 = subband[c][p][j][s];
        const std::uint32_t t1 = subband[c][p][j + 1][s];
        const std::uint32_t t2 = subband[c][p][j + 2][s];
        if (e.grouping == 3) {
          if (3 * e.bits <= 32) {
            // The three codes side by side make the same bits in one call.
            const auto width = static_cast<std::uint32_t>(e.bits);
            WriteBits(writer, (((t0 << width) | t1) << width) | t2, 3 * e.bits);
          } else {
            WriteBits(writer, t0, e.bits);
            WriteBits(writer, t1, e.bits);
            WriteBits(writer, t2, e.bits);
          }
        } else {
          const auto steps = static_cast<std::uint32_t>(e.steps);
          WriteBits(writer, t0 + steps * (t1 + steps * t2), e.bits);
        }
      }
    }
  }
}

}  // namespace quillfen
