// Quantization of subband samples and the coding of the sample section.
#include "encoder/internal/quantizer.h"

#include <emmintrin.h>
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "encoder/internal/quantizer_kernels.h"
#include "tests/encoder/encoder_test_support.h"
#include "tests/support/kernel_builds.h"

namespace quillfen {

namespace {

using encoder_test::BitReader;
using encoder_test::BufferedBytes;
using encoder_test::kLargeBuffer;

// The allocation entry for `steps` (they are the same in every table).
AllocationEntry EntryForSteps(std::int32_t steps) {
  for (std::int32_t q = 0; q < kQuantClasses; ++q) {
    const std::int32_t s = (q == 0)   ? 3
                           : (q == 1) ? 5
                           : (q == 2) ? 7
                           : (q == 3) ? 9
                                      : (1 << (q)) - 1;
    if (s != steps) continue;
    const bool grouped = q == 0 || q == 1 || q == 3;
    const std::int32_t bits = q == 0 ? 5 : q == 1 ? 7 : q == 3 ? 10 : kQuantCodeBits[q];
    return {steps, bits, grouped ? 1 : 3, q};
  }
  ADD_FAILURE() << "no class for " << steps;
  return {};
}

const std::int32_t kAllSteps[] = {3,   5,    7,    9,    15,   31,    63,    127,  255,
                                  511, 1023, 2047, 4095, 8191, 16383, 32767, 65535};

struct SampleCase {
  std::int32_t steps;
  double x;
  std::uint32_t code;
};

TEST(QuantizeSampleTest, WorkedExamples) {
  const SampleCase cases[] = {
      {3, -1.0, 0},        {3, 0.0, 1}, {3, 0.5, 2},  // y = -0.25 -> 1.5 -> 1; y = 0.125 -> 2
      {5, -1.0, 0},        {5, 0.0, 2}, {5, 0.9, 4},
      {65535, 0.0, 32767},               // (1 - 0.000015259) x 32768, top bit 0
      {65535, -1.0, 0},    {7, 0.2, 4},  // y = 0.05 -> 0.2 -> 0, top bit 4
  };
  for (const SampleCase& c : cases) {
    EXPECT_EQ(QuantizeSample(c.x, EntryForSteps(c.steps)), c.code)
        << c.steps << " steps, x = " << c.x;
  }
}

TEST(QuantizeSampleTest, CodesStayInsideTheQuantizerAndRiseWithTheSample) {
  // x = +1 (a sample equal to its scale factor) and x just below it reach the code `steps` in
  // several classes before clipping.
  for (std::int32_t steps : kAllSteps) {
    const AllocationEntry e = EntryForSteps(steps);
    EXPECT_EQ(QuantizeSample(1.0, e), static_cast<std::uint32_t>(steps - 1)) << steps;
    EXPECT_EQ(QuantizeSample(1.0 - 1e-10, e), static_cast<std::uint32_t>(steps - 1)) << steps;
    EXPECT_EQ(QuantizeSample(-1.0, e), 0u) << steps;
    std::uint32_t previous = 0;
    for (int n = -20000; n <= 20000; ++n) {
      const std::uint32_t code = QuantizeSample(n / 20000.0, e);
      ASSERT_LE(code, static_cast<std::uint32_t>(steps - 1)) << steps << " " << n;
      ASSERT_GE(code, previous) << steps << " " << n;
      previous = code;
    }
  }
}

// The code as the direct form makes it: the product truncated through a 64-bit integer, then
// the top bit and the clip. The conversion is written out as x86 performs it (a product outside
// the 64-bit range, or NaN, gives the most negative integer), so that the reference is defined
// C++ on every input. Also returns the product, for the coverage of the edges.
std::uint32_t DirectCode(double x, const AllocationEntry& e, double* productOut = nullptr) {
  const double a = kQuantCoefficientA[e.quantClass];
  const double b = kQuantCoefficientB[e.quantClass];
  const std::int64_t topBit = std::int64_t{1} << (kQuantCodeBits[e.quantClass] - 1);
  const double raw = a * x + b;
  const std::int64_t negative = raw < 0;
  const double y = raw + static_cast<double>(negative);
  const double product = y * static_cast<double>(topBit);
  if (productOut != nullptr) *productOut = product;
  std::int64_t code =
      product >= -0x1p63 && product < 0x1p63 ? static_cast<std::int64_t>(product) : INT64_MIN;
  code |= topBit & (negative - 1);
  code = code > e.steps - 1 ? e.steps - 1 : code;
  code = code < 0 ? 0 : code;
  return static_cast<std::uint32_t>(code);
}

TEST(QuantizeSampleTest, DirectFormIsTheProcessorsConversion) {
  // The reference's reading of the hardware: out of range and NaN give the "integer
  // indefinite" value.
  const double edges[] = {0x1p63, -0x1p64, 1e300, HUGE_VAL, -HUGE_VAL, std::nan("")};
  for (double v : edges) EXPECT_EQ(_mm_cvttsd_si64(_mm_set_sd(v)), INT64_MIN) << v;
  EXPECT_EQ(_mm_cvttsd_si64(_mm_set_sd(-0x1p63)), INT64_MIN);
  EXPECT_EQ(_mm_cvttsd_si64(_mm_set_sd(0x1p63 - 1024)), INT64_MAX - 1023);
}

// The codes agree with the direct form on both sides of every edge of the 32-bit truncation,
// in every class: the products around -1, 0, each integer up to `steps` (where truncation and
// rounding part), 2^31, 2^32, 2^53 and 2^63, and the inputs without a finite product.
TEST(QuantizeSampleTest, CodesAreTheDirectFormsOnEveryEdge) {
  const double products[] = {-HUGE_VAL, -0x1p64,       -0x1p63, -0x1p31 - 1, -0x1p31,
                             -2.0,      -1.0,          -0.5,    0.0,         0.5,
                             1.0,       0x1p31 - 1,    0x1p31,  0x1p31 + 1,  0x1p32,
                             0x1p53,    0x1p63 - 1024, 0x1p63,  0x1p64,      1e300};
  const double inputs[] = {std::nan(""), -std::nan(""), HUGE_VAL, -HUGE_VAL, DBL_MAX, -DBL_MAX,
                           DBL_MIN,      -DBL_MIN,      0.0,      -0.0,      1.0,     -1.0};
  int at2p31 = 0;
  int at2p63 = 0;
  for (std::int32_t steps : kAllSteps) {
    const AllocationEntry e = EntryForSteps(steps);
    const double a = kQuantCoefficientA[e.quantClass];
    const double b = kQuantCoefficientB[e.quantClass];
    const double topBit = std::ldexp(1.0, kQuantCodeBits[e.quantClass] - 1);
    std::vector<double> targets(std::begin(products), std::end(products));
    for (int k = 0; k <= steps + 1 && k < 70; ++k) targets.push_back(k);
    for (int k = steps - 2; k <= steps + 1; ++k) targets.push_back(k);
    std::vector<double> xs(std::begin(inputs), std::end(inputs));
    for (double target : targets) {
      // The x whose product is nearest the target, and its neighbours a few steps either side,
      // once with y below 1 (the positive branch) and once below 0 (raised by 1).
      for (double offset : {0.0, -1.0}) {
        double x = (target / topBit + offset - b) / a;
        for (int i = 0; i < 4; ++i) x = std::nextafter(x, -HUGE_VAL);
        for (int i = 0; i < 9; ++i, x = std::nextafter(x, HUGE_VAL)) xs.push_back(x);
      }
    }
    for (double x : xs) {
      double product = 0.0;
      const std::uint32_t expected = DirectCode(x, e, &product);
      at2p31 += product == 0x1p31;
      at2p63 += product == 0x1p63;
      ASSERT_EQ(QuantizeSample(x, e), expected)
          << steps << " steps, x = " << x << ", product " << product;
    }
  }
  // The edges themselves were met, not only their neighbourhoods.
  EXPECT_GT(at2p31, 0);
  EXPECT_GT(at2p63, 0);
}

// A stereo configuration over a built-in table (table 0, 27 subbands, unless told).
struct LoadedTable {
  explicit LoadedTable(int number = 0) : table(std::make_unique<AllocationTable>()) {
    std::memset(table.get(), 0, sizeof *table);
    config.channelCount = 2;
    config.allocationTable = table.get();
    config.subbandLimit = LoadAllocationTable(number, *table);
  }
  std::unique_ptr<AllocationTable> table;
  FrameConfig config;
};

TEST(QuantizeSubbandsTest, NormalisesByTheScaleFactorOfEachPart) {
  LoadedTable t;
  SubbandSamples sbStore = {};
  SubbandSamples* const sb = &sbStore;
  std::memset(sb, 0, sizeof *sb);
  ScaleIndexArray index = {};
  AllocationArray allocation = {};
  allocation[1][4] = 1;  // 3 steps
  index[1][0][4] = 3;    // 1.0
  index[1][1][4] = 6;    // 0.5
  index[1][2][4] = 9;    // 0.25
  (*sb)[1][0][2][4] = -1.0;
  (*sb)[1][1][2][4] = 0.25;   // x = 0.5
  (*sb)[1][2][2][4] = -0.25;  // x = -1
  SampleCodeArray codesStore = {};
  SampleCodeArray* const codes = &codesStore;
  for (auto& c : *codes) {
    for (auto& p : c) {
      for (auto& j : p) {
        for (auto& s : j) s = 77;
      }
    }
  }
  (*sb)[0][0][0][4] = 3.0;  // beyond its scale factor, but not allocated: not checked
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(QuantizeSubbands(index, *sb, allocation, *codes, t.config), QuantizeStatus::kScaled);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ((*codes)[1][0][2][4], 0u);
  EXPECT_EQ((*codes)[1][1][2][4], 2u);
  EXPECT_EQ((*codes)[1][2][2][4], 0u);
  EXPECT_EQ((*codes)[1][0][3][4], 1u);   // x = 0
  EXPECT_EQ((*codes)[0][0][3][4], 77u);  // not allocated: left alone
  EXPECT_EQ((*codes)[0][2][11][26], 77u);
  for (int c = 0; c < 2; ++c) {
    for (int s = 27; s < kSubbands; ++s) EXPECT_EQ((*codes)[c][1][5][s], 0u) << s;
  }
}

TEST(QuantizeSubbandsTest, ReportsSamplesAboveTheirScaleFactor) {
  LoadedTable t;
  SubbandSamples sbStore = {};
  SubbandSamples* const sb = &sbStore;
  std::memset(sb, 0, sizeof *sb);
  ScaleIndexArray index = {};  // index 0: 2.0
  AllocationArray allocation = {};
  allocation[0][5] = 3;
  (*sb)[0][1][3][5] = 2.5;
  (*sb)[0][1][4][5] = -2.2;
  (*sb)[0][1][5][5] = 1.9;
  (*sb)[1][1][3][5] = 2.5;  // channel 1 has no allocation there: no check
  SampleCodeArray codesStore = {};
  SampleCodeArray* const codes = &codesStore;
  // Messages come in the order of parts, samples, subbands, channels.
  allocation[1][3] = 1;
  allocation[0][7] = 1;
  (*sb)[1][0][2][3] = 2.01;
  (*sb)[0][0][1][7] = -2.01;
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(QuantizeSubbands(index, *sb, allocation, *codes, t.config), QuantizeStatus::kNotScaled);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "Not scaled properly 0 0 1 7\nNot scaled properly 1 0 2 3\n"
            "Not scaled properly 0 1 3 5\nNot scaled properly 0 1 4 5\n");
}

// Every build of the code loop that this processor runs makes, for each allocated sample, the
// code QuantizeSample makes, leaves every other code as it was and reports a sample beyond
// its scale factor, on each table, with one channel or two, and with samples well inside,
// exactly at and beyond the scale factors.
TEST(QuantizeSubbandsTest, EveryBuildOfTheCodeLoopMatchesQuantizeSample) {
  ASSERT_EQ(qf_test::KernelOrderProblem(QuantizerBuilds()), "");
  const std::vector<QuantizerBuild> builds = qf_test::RunnableBuilds(QuantizerBuilds());
  EXPECT_EQ(std::string(builds.front().name), "portable");
  std::mt19937 random(21);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  for (int trial = 0; trial < 60; ++trial) {
    LoadedTable c(trial % 3);
    c.config.channelCount = trial % 5 == 4 ? 1 : 2;
    SubbandSamples sbStore = {};
    SubbandSamples* const sb = &sbStore;
    ScaleIndexArray index = {};
    AllocationArray allocation = {};
    const bool loud = trial % 4 == 3;  // some samples beyond their scale factor
    for (int ch = 0; ch < 2; ++ch) {
      for (int s = 0; s < kSubbands; ++s) {
        const int top = (1 << c.table->entry[s][0].bits) - 1;
        allocation[ch][s] =
            top > 0 ? static_cast<std::int32_t>(random() % static_cast<unsigned>(top + 1)) : 0;
        for (int p = 0; p < kParts; ++p) {
          index[ch][p][s] = static_cast<std::uint32_t>(random() % 63);
          const double scale = kScaleFactorTable[index[ch][p][s]];
          for (int j = 0; j < kSamplesPerPart; ++j) {
            const unsigned pick = static_cast<unsigned>(random() % 16);
            double x = unit(random);
            if (pick == 0) x = 1.0;
            if (pick == 1) x = -1.0;
            if (pick == 2) x = 0.0;
            if (pick == 3 && loud) x = 1.0 + 40.0 * (unit(random) + 1.0);
            if (pick == 4 && loud) x = -1.0 - 40.0 * (unit(random) + 1.0);
            (*sb)[ch][p][j][s] = x * scale;
          }
        }
      }
    }
    for (const QuantizerBuild& build : builds) {
      SampleCodeArray codeStore;
      SampleCodeArray* const codes = &codeStore;
      std::memset(codes, 0xA5, sizeof *codes);
      const bool beyond = build.codes(index, *sb, allocation, *codes, c.config);
      bool expectBeyond = false;
      for (int ch = 0; ch < 2; ++ch) {
        for (int s = 0; s < kSubbands; ++s) {
          const bool coded =
              ch < c.config.channelCount && s < c.config.subbandLimit && allocation[ch][s] != 0;
          for (int p = 0; p < kParts; ++p) {
            for (int j = 0; j < kSamplesPerPart; ++j) {
              std::uint32_t expected = 0xA5A5A5A5u;
              if (coded) {
                const double x = (*sb)[ch][p][j][s] / kScaleFactorTable[index[ch][p][s]];
                expectBeyond |= std::fabs(x) > 1.0;
                expected = QuantizeSample(x, c.table->entry[s][allocation[ch][s]]);
              }
              ASSERT_EQ((*codes)[ch][p][j][s], expected) << build.name << " trial " << trial << " "
                                                         << ch << " " << p << " " << j << " " << s;
            }
          }
        }
      }
      EXPECT_EQ(beyond, expectBeyond) << build.name << " " << trial;
    }
  }
}

TEST(WriteSamplesTest, GroupedCodewords) {
  LoadedTable t;
  struct Case {
    int subband;
    std::int32_t index;
    std::uint32_t codes[3];
    std::uint32_t word;
    int bits;
  };
  // Subband 0 index 1: 3 steps; subband 3 index 4: 9 steps; index 2: 5 steps.
  for (const Case& c : {Case{0, 1, {2, 0, 1}, 11, 5}, Case{3, 4, {8, 8, 8}, 728, 10},
                        Case{3, 2, {4, 1, 3}, 4 + 5 * (1 + 5 * 3), 7}}) {
    SampleCodeArray codesStore = {};
    SampleCodeArray* const codes = &codesStore;
    std::memset(codes, 0, sizeof *codes);
    AllocationArray allocation = {};
    allocation[0][c.subband] = c.index;
    for (int i = 0; i < 3; ++i) (*codes)[0][0][i][c.subband] = c.codes[i];
    BitstreamWriter writer;
    ASSERT_TRUE(InitBitBuffer(writer, kLargeBuffer));
    WriteSamples(*codes, allocation, t.config, writer);
    EXPECT_EQ(BitsWritten(writer), 12 * c.bits);
    const std::string bytes = BufferedBytes(writer);
    BitReader reader(bytes);
    EXPECT_EQ(reader.Read(c.bits), c.word);
    EXPECT_EQ(reader.Read(c.bits), 0u);
    ReleaseBitBuffer(writer);
  }
}

TEST(WriteSamplesTest, SampleSectionReadsBackInGranuleOrder) {
  LoadedTable t;
  std::mt19937 random(5);
  AllocationArray allocation = {};
  for (int c = 0; c < 2; ++c) {
    for (int s = 0; s < 27; ++s) {
      const int fieldWidth = t.table->entry[s][0].bits;
      allocation[c][s] = static_cast<std::int32_t>(random() % (1u << fieldWidth));
    }
  }
  allocation[0][2] = 2;  // 7 steps, 3-bit codes: 36 codes in the frame
  SampleCodeArray codesStore = {};
  SampleCodeArray* const codes = &codesStore;
  std::memset(codes, 0, sizeof *codes);
  std::int64_t expectedBits = 0;
  for (int c = 0; c < 2; ++c) {
    for (int s = 0; s < 27; ++s) {
      if (allocation[c][s] == 0) continue;
      const AllocationEntry& e = t.table->entry[s][allocation[c][s]];
      expectedBits += 12 * e.grouping * e.bits;
      for (int p = 0; p < 3; ++p) {
        for (int j = 0; j < 12; ++j) {
          (*codes)[c][p][j][s] =
              static_cast<std::uint32_t>(random() % static_cast<std::uint32_t>(e.steps));
        }
      }
    }
  }
  BitstreamWriter writer;
  ASSERT_TRUE(InitBitBuffer(writer, kLargeBuffer));
  WriteSamples(*codes, allocation, t.config, writer);
  EXPECT_EQ(BitsWritten(writer), expectedBits);
  const std::string bytes = BufferedBytes(writer);
  BitReader reader(bytes);
  for (int p = 0; p < 3; ++p) {
    for (int g = 0; g < 4; ++g) {
      for (int s = 0; s < 27; ++s) {
        for (int c = 0; c < 2; ++c) {
          if (allocation[c][s] == 0) continue;
          const AllocationEntry& e = t.table->entry[s][allocation[c][s]];
          std::uint32_t t0, t1, t2;
          if (e.grouping == 3) {
            t0 = reader.Read(e.bits);
            t1 = reader.Read(e.bits);
            t2 = reader.Read(e.bits);
          } else {
            std::uint32_t word = reader.Read(e.bits);
            const auto steps = static_cast<std::uint32_t>(e.steps);
            t0 = word % steps;
            word /= steps;
            t1 = word % steps;
            t2 = word / steps;
          }
          ASSERT_EQ(t0, (*codes)[c][p][3 * g][s]) << p << " " << g << " " << s << " " << c;
          ASSERT_EQ(t1, (*codes)[c][p][3 * g + 1][s]);
          ASSERT_EQ(t2, (*codes)[c][p][3 * g + 2][s]);
        }
      }
    }
  }
  ReleaseBitBuffer(writer);
}

}  // namespace

}  // namespace quillfen
