// The analysis filterbank: its tables, its history, and the fast routine against a direct one.
#include "encoder/internal/subband_filter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "encoder/internal/subband_filter_kernels.h"
#include "tests/encoder/reference_stages.h"
#include "tests/support/kernel_builds.h"

namespace quillfen {

namespace {

using encoder_reference::DirectFilterbank;

TEST(AnalysisWindowTest, SpotValuesAndSymmetry) {
  const double* w = AnalysisWindow();
  EXPECT_EQ(w[0], 0.0);
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(w[i], -0.000000477) << i;
  EXPECT_EQ(w[64], 0.000101566);
  EXPECT_EQ(w[128], 0.000971317);
  EXPECT_EQ(w[192], 0.003134727);
  EXPECT_EQ(w[256], 0.035780907);
  for (int i = 0; i < kAnalysisWindowLength; ++i) {
    EXPECT_LE(std::fabs(w[i]), w[256]) << i;
  }
  for (int i = 1; i < 256; ++i) {
    const bool even = i == 64 || i == 128 || i == 192;
    EXPECT_EQ(w[512 - i], even ? w[i] : -w[i]) << i;
  }
}

TEST(FilterMatrixTest, SpotValuesAndSymmetry) {
  const auto& m = AnalysisFilterMatrix();
  EXPECT_EQ(m[0][16], 1.0);
  EXPECT_DOUBLE_EQ(m[0][0], 0.707106781);
  for (int i = 0; i < kSubbands; ++i) {
    for (int k = 0; k <= 32; ++k) EXPECT_EQ(m[i][k], m[i][32 - k]) << i << " " << k;
  }
}

// The checked-in table is what its generator printed from the formula: the same bits (a
// stale or hand-edited table, or a printing that loses a bit, fails here).
TEST(FilterMatrixTest, GeneratedTableIsTheFormulaBitForBit) {
  static double formula[kSubbands][kFilterColumns];
  BuildFilterMatrix(formula);
  EXPECT_EQ(std::memcmp(formula, kAnalysisFilterMatrix, sizeof formula), 0);
}

TEST(FilterMatrixTest, NineDecimalsTimesOneE9Reciprocal) {
  // Each entry is the nearest integer to cos x 1e9, multiplied by the double 1e-9. Dividing
  // by 1e9 instead would change the last bit of 896 entries.
  const auto& m = AnalysisFilterMatrix();
  int differFromQuotient = 0;
  for (int i = 0; i < kSubbands; ++i) {
    for (int k = 0; k < kFilterColumns; ++k) {
      const double n = std::round(std::cos((2 * i + 1) * (16 - k) * 0.04908738521234047) * 1e9);
      EXPECT_EQ(m[i][k], n * 1e-9) << i << " " << k;
      EXPECT_FALSE(std::signbit(m[i][k]) && m[i][k] == 0.0) << "-0 at " << i << " " << k;
      if (m[i][k] != n / 1e9) ++differFromQuotient;
    }
  }
  EXPECT_EQ(differFromQuotient, 896);
}

TEST(WindowSubbandTest, ScalesSamplesIntoTheHistoryNewestFirst) {
  AnalysisFifo fifo;
  std::int16_t block[kSamplesPerBlock] = {};
  block[0] = 32767;    // oldest of the block
  block[31] = -32768;  // newest
  const std::int16_t* position = block;
  double z[kAnalysisWindowLength];
  WindowSubband(fifo, position, z, 1);
  EXPECT_EQ(position, block + kSamplesPerBlock);
  EXPECT_EQ(fifo.x[1][31], 0.999969482421875);
  EXPECT_EQ(fifo.x[1][0], -1.0);
  EXPECT_EQ(fifo.x[0][31], 0.0);  // the other channel is untouched
  EXPECT_EQ(z[0], -1.0 * AnalysisWindow()[0]);
  EXPECT_EQ(z[31], 0.999969482421875 * AnalysisWindow()[31]);
  EXPECT_EQ(fifo.offset[1], 480);
  EXPECT_EQ(fifo.offset[0], 0);
}

TEST(WindowSubbandTest, OffsetReturnsAfterSixteenBlocks) {
  AnalysisFifo fifo;
  std::vector<std::int16_t> samples(16 * kSamplesPerBlock, 100);
  const std::int16_t* position = samples.data();
  double z[kAnalysisWindowLength];
  for (int n = 1; n <= 16; ++n) {
    WindowSubband(fifo, position, z, 0);
    EXPECT_EQ(fifo.offset[0], (512 - 32 * n) % 512) << n;
  }
}

TEST(FilterbankTest, MatchesTheDirectFormBitForBit) {
  std::mt19937 random(11);
  std::vector<std::int16_t> samples(2 * 60 * kSamplesPerBlock);
  for (auto& s : samples) s = static_cast<std::int16_t>(random());
  AnalysisFifo fifo;
  // The encoder's path: both steps in one, on a history of its own.
  AnalysisFifo fusedFifo;
  DirectFilterbank direct[2];
  const std::int16_t* position[2] = {samples.data(), samples.data() + 60 * kSamplesPerBlock};
  const std::int16_t* fusedPosition[2] = {position[0], position[1]};
  for (int block = 0; block < 60; ++block) {
    for (int ch = 0; ch < 2; ++ch) {
      double expected[kSubbands];
      direct[ch].Block(position[ch], expected);
      double z[kAnalysisWindowLength];
      double s[kSubbands];
      WindowSubband(fifo, position[ch], z, ch);
      FilterSubband(z, s);
      double fused[kSubbands];
      WindowAndFilterSubband(fusedFifo, fusedPosition[ch], fused, ch);
      ASSERT_EQ(fusedPosition[ch], position[ch]);
      ASSERT_EQ(fusedFifo.offset[ch], fifo.offset[ch]);
      for (int i = 0; i < kSubbands; ++i) {
        ASSERT_EQ(s[i], expected[i]) << "block " << block << " channel " << ch << " band " << i;
        ASSERT_EQ(fused[i], expected[i])
            << "in one, block " << block << " channel " << ch << " band " << i;
      }
    }
  }
}

// Every build of the inner loops that runs at this process's kernel level (the portable one,
// SSE2, and where the library has them and the level allows AVX and AVX-512) gives the bits of
// the direct form.
TEST(FilterbankTest, EveryBuildOfTheKernelsMatchesTheDirectForm) {
  ASSERT_EQ(qf_test::KernelOrderProblem(FilterKernelBuilds()), "");
  const std::vector<FilterKernels> builds = qf_test::RunnableBuilds(FilterKernelBuilds());
  EXPECT_EQ(std::string(builds.front().name), "portable");
#if defined(__SSE2__)
  EXPECT_EQ(std::string(builds[1].name), "sse2");
#endif
  const auto& m = AnalysisFilterMatrix();
  double byColumn[kFilterColumns][kSubbands];
  for (int i = 0; i < kSubbands; ++i) {
    for (int k = 0; k < kFilterColumns; ++k) byColumn[k][i] = m[i][k];
  }
  for (const FilterKernels& kernels : builds) {
    std::mt19937 random(3);
    std::vector<std::int16_t> samples(40 * kSamplesPerBlock);
    for (auto& s : samples) s = static_cast<std::int16_t>(random());
    DirectFilterbank direct;
    AnalysisFifo fifo;
    const std::int16_t* position = samples.data();
    for (int block = 0; block < 40; ++block) {
      double expected[kSubbands];
      direct.Block(position, expected);
      // The steps of WindowSubband, each with this build's kernel.
      const std::int32_t offset = fifo.offset[0];
      kernels.shiftIn(position, fifo.x[0] + offset);
      position += kSamplesPerBlock;
      double z[kAnalysisWindowLength];
      double s[kSubbands];
      kernels.window(fifo.x[0], offset, AnalysisWindow(), z);
      kernels.product(z, byColumn, s);
      double fused[kSubbands];
      kernels.windowProduct(fifo.x[0], offset, AnalysisWindow(), byColumn, fused);
      fifo.offset[0] = (offset - kSamplesPerBlock) & (kAnalysisWindowLength - 1);
      for (int i = 0; i < kSubbands; ++i) {
        ASSERT_EQ(s[i], expected[i]) << kernels.name << " block " << block << " band " << i;
        ASSERT_EQ(fused[i], expected[i])
            << kernels.name << " window and product in one, block " << block << " band " << i;
      }
    }
  }
}

TEST(FilterbankTest, SilenceGivesExactZeros) {
  AnalysisFifo fifo;
  const std::vector<std::int16_t> silence(40 * kSamplesPerBlock, 0);
  const std::int16_t* position = silence.data();
  for (int block = 0; block < 40; ++block) {
    double z[kAnalysisWindowLength];
    double s[kSubbands];
    WindowSubband(fifo, position, z, 0);
    FilterSubband(z, s);
    for (int i = 0; i < kSubbands; ++i) ASSERT_EQ(s[i], 0.0) << block << " " << i;
  }
}

TEST(FilterbankTest, ToneLandsInItsSubband) {
  // 1000 Hz at 44.1 kHz lies in subband 1 (689 to 1378 Hz).
  AnalysisFifo fifo;
  std::vector<std::int16_t> tone(64 * kSamplesPerBlock);
  for (std::size_t n = 0; n < tone.size(); ++n) {
    tone[n] = static_cast<std::int16_t>(
        std::lround(16000 * std::sin(2 * M_PI * 1000.0 * static_cast<double>(n) / 44100.0)));
  }
  const std::int16_t* position = tone.data();
  double energy[kSubbands] = {};
  for (int block = 0; block < 64; ++block) {
    double z[kAnalysisWindowLength];
    double s[kSubbands];
    WindowSubband(fifo, position, z, 0);
    FilterSubband(z, s);
    if (block < 16) continue;
    for (int i = 0; i < kSubbands; ++i) energy[i] += s[i] * s[i];
  }
  for (int i = 0; i < kSubbands; ++i) {
    if (i != 1) {
      EXPECT_LT(energy[i], 1e-3 * energy[1]) << i;
    }
  }
  // Full scale in the band: amplitude 16000 / 32768 gives a subband peak near that value.
  EXPECT_NEAR(std::sqrt(2.0 * energy[1] / 48.0), 16000.0 / 32768.0, 0.05);
}

}  // namespace

}  // namespace quillfen
