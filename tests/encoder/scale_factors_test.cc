// Scale factors: the index of each part, the transmission pattern and the written fields.
#include "encoder/internal/scale_factors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "tests/encoder/encoder_test_support.h"
#include "tests/encoder/reference_stages.h"

namespace quillfen {

namespace {

using encoder_reference::DirectScaleIndex;
using encoder_test::BitReader;
using encoder_test::BufferedBytes;
using encoder_test::kLargeBuffer;

// The comparisons are exact, so they pin the stored decimals and not merely the formula. Entry 48
// is 2^-15 rounded to 14 decimal places. Entry 63 lies outside the formula, which is why the loop
// stops at 62.
TEST(ScaleFactorTableTest, FollowsTwoToTheOneMinusIOverThree) {
  EXPECT_EQ(kScaleFactorTable[0], 2.0);
  EXPECT_EQ(kScaleFactorTable[3], 1.0);
  EXPECT_EQ(kScaleFactorTable[6], 0.5);
  EXPECT_EQ(kScaleFactorTable[48], 0.00003051757813);
  EXPECT_EQ(kScaleFactorTable[62], 0.00000120155435);
  EXPECT_EQ(kScaleFactorTable[63], 1e-20);
  for (int i = 0; i < 63; ++i) {
    // Rounding to 14 decimals is off by at most 0.5e-14, and the tolerance sits just above that.
    EXPECT_NEAR(kScaleFactorTable[i], std::pow(2.0, 1.0 - i / 3.0), 0.6e-14) << i;
    if (i > 0) {
      // The direct scan takes the first factor that covers the peak, which is the smallest one
      // just because the table falls strictly.
      EXPECT_LT(kScaleFactorTable[i], kScaleFactorTable[i - 1]) << i;
    }
  }
}

struct PeakCase {
  const char* name;
  double peak;
  std::uint32_t index;
};

// The cases sit on and around factor values. Index 3 is exactly 1.0, so 1.0 keeps it while
// 1.0000001 has to move to index 2, about 1.26. Peaks beyond either end of the table settle on 0
// or 62.
const PeakCase kPeakCases[] = {
    {"Silence", 0.0, 62},
    {"ExactlyOne", 1.0, 3},
    {"JustAboveOne", 1.0000001, 2},
    {"NegativeOne", -1.0, 3},
    {"ExactlyTwo", 2.0, 0},
    {"AboveTwo", 2.5, 0},
    {"SmallestFactor", 0.00000120155435, 62},
    {"BelowSmallest", 1e-9, 62},
    {"JustAboveSmallest", 0.0000012016, 61},
    {"Half", 0.5, 6},
};

class ScaleIndexTest : public ::testing::TestWithParam<PeakCase> {};

TEST_P(ScaleIndexTest, PicksTheSmallestFactorNotBelowThePeak) {
  SubbandSamples sb = {};
  // The peak sits in one sample of part 1, subband 5, channel 1; the rest are smaller.
  for (int j = 0; j < kSamplesPerPart; ++j) sb[1][1][j][5] = GetParam().peak * 0.25;
  // Set after the loop, which has filled this sample too with a quarter of the peak. For the case
  // of -1.0 the whole part is negative, so the index must come from magnitudes.
  sb[1][1][7][5] = GetParam().peak;
  ScaleIndexArray index = {};
  ComputeScaleFactors(sb, index, 2, 30);
  EXPECT_EQ(index[1][1][5], GetParam().index);
  // Silence gives 62, so these two checks show that the peak has not leaked into another part or
  // the other channel.
  EXPECT_EQ(index[1][0][5], 62u);
  EXPECT_EQ(index[0][1][5], 62u);
}

// The lambda makes each case's name part of the test name, so names must be unique and hold just
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Peaks, ScaleIndexTest, ::testing::ValuesIn(kPeakCases),
                         [](const auto& param) { return std::string(param.param.name); });

// Silent subbands below the limit get 62, which keeps them distinct from the 63 that marks a
// subband outside the coded range. As a plain TEST this runs once, apart from the parameterised
// cases, whose suite carries the prefix Peaks.
TEST(ScaleIndexTest, SubbandsFromTheLimitUpGetTheMarker) {
  SubbandSamples sb = {};
  ScaleIndexArray index = {};
  ComputeScaleFactors(sb, index, 2, 27);
  for (int c = 0; c < 2; ++c) {
    for (int p = 0; p < kParts; ++p) {
      for (int s = 0; s < kSubbands; ++s) EXPECT_EQ(index[c][p][s], s < 27 ? 62u : 63u);
    }
  }
}

TEST(ScaleIndexTest, MatchesTheDirectScanAtEveryBoundary) {
  // Beyond the table's range: 3.0 and infinity exceed each factor and must give 0, while zero,
  // 1e-30 and the subnormal 1e-310 must give 62.
  std::vector<double> peaks = {0.0, 3.0, 1e-30, 1e-310, HUGE_VAL};
  for (int i = 0; i < 63; ++i) {
    const double f = kScaleFactorTable[i];
    // The factor itself, its neighbour below and 0.9 of it all map to i, since the next factor is
    // only about 0.79 of this one. The neighbour above needs i - 1, or stays at 0 for i = 0.
    peaks.insert(peaks.end(), {f, std::nextafter(f, 0.0), std::nextafter(f, 3.0), f * 0.9});
  }
  // Every binary exponent a peak can have here, at both ends of its range.
  for (int e = -40; e <= 2; ++e) {
    const double p = std::ldexp(1.0, e);
    peaks.insert(peaks.end(), {p, std::nextafter(p, 0.0), std::nextafter(2 * p, 0.0)});
  }
  SubbandSamples sb = {};
  // Each pass checks up to 32 peaks, one per subband. The list has 5 + 63 * 4 + 43 * 3 = 386
  // entries, so the thirteenth pass carries just two.
  for (std::size_t n = 0; n < peaks.size(); n += kSubbands) {
    for (int s = 0; s < kSubbands && n + static_cast<std::size_t>(s) < peaks.size(); ++s) {
      // Steps of 5 modulo 12 visit each sample position of a part, and odd subbands get a negative
      // peak, so neither position nor sign may matter.
      sb[0][2][(s * 5) % kSamplesPerPart][s] =
          (s % 2 ? -1.0 : 1.0) * peaks[n + static_cast<std::size_t>(s)];
    }
    ScaleIndexArray index = {};
    ComputeScaleFactors(sb, index, 1, kSubbands);
    for (int s = 0; s < kSubbands && n + static_cast<std::size_t>(s) < peaks.size(); ++s) {
      const double peak = peaks[n + static_cast<std::size_t>(s)];
      EXPECT_EQ(index[0][2][s], DirectScaleIndex(peak)) << "peak " << peak;
    }
    std::memset(&sb, 0, sizeof sb);
  }
}

// `in` holds the indices of parts 0 to 2 before the selection, `out` the same three after its
// rewrite, and `code` the selection value.
struct PatternCase {
  const char* name;
  std::uint32_t in[3];
  std::uint32_t out[3];
  std::int32_t code;
};

// The classes in the comments come from in[0] - in[1] and in[1] - in[2]. For {10, 20, 18} these
// are -10 and 2, hence classes 0 and 3.
const PatternCase kPatternCases[] = {
    {"Silent", {62, 62, 62}, {62, 62, 62}, 2},
    {"RisingByOne", {10, 11, 12}, {10, 10, 10}, 2},              // classes (1, 1): 0x111
    {"DipInTheMiddle", {10, 12, 10}, {10, 10, 10}, 2},           // (1, 3): 0x444
    {"DipUneven", {11, 13, 12}, {11, 11, 11}, 2},                // (1, 3): the smaller of i0, i2
    {"AllDifferent", {20, 10, 30}, {20, 10, 30}, 0},             // (4, 0): 0x123
    {"LastMuchSmaller", {20, 20, 30}, {20, 20, 20}, 2},          // (2, 0): 0x111
    {"FirstMuchLarger", {10, 20, 20}, {10, 20, 20}, 3},          // (0, 2): 0x122, i1 = i2 already
    {"FirstMuchLargerThenRise", {10, 20, 21}, {10, 20, 20}, 3},  // (0, 1): 0x122
    {"FirstLargerLastLarger", {10, 20, 18}, {10, 18, 18}, 3},    // (0, 3): 0x133
    {"FirstSmallThenJump", {20, 21, 10}, {20, 20, 10}, 1},       // (1, 4): 0x113
    {"DropThenEqual", {21, 20, 20}, {20, 20, 20}, 2},            // (3, 2): 0x222
    {"DropsByOne", {22, 21, 20}, {20, 20, 20}, 2},               // (3, 3): 0x333
    {"EqualThenDrop", {20, 20, 19}, {19, 19, 19}, 2},            // (2, 3): 0x333
    {"BigDropThenBigDrop", {40, 30, 20}, {40, 30, 20}, 0},       // (4, 4): 0x123
};

class PatternTest : public ::testing::TestWithParam<PatternCase> {};

TEST_P(PatternTest, AppliesThePatternAndSetsTheCode) {
  const PatternCase& c = GetParam();
  FrameConfig config;
  config.channelCount = 2;
  // Subband 7 is the last one below this limit, and channel 1 the last channel, so a loop that
  // ends early fails here.
  config.subbandLimit = 8;
  ScaleIndexArray index = {};
  for (int p = 0; p < 3; ++p) index[1][p][7] = c.in[p];
  ScaleSelectArray select = {};
  SelectScaleFactorTransmission(index, select, config);
  EXPECT_EQ(select[1][7], c.code);
  for (int p = 0; p < 3; ++p) {
    EXPECT_EQ(index[1][p][7], c.out[p]) << "part " << p;
    // A smaller index means a larger factor. A rewrite that raised an index could leave samples
    // larger than the factor they are divided by.
    EXPECT_LE(index[1][p][7], c.in[p]) << "a scale factor below the part's peak, part " << p;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, PatternTest, ::testing::ValuesIn(kPatternCases),
                         [](const auto& param) { return std::string(param.param.name); });

// Every pair of index differences from -5 to 5 (each class and both sides of each class
// boundary) against the rules written out directly: the classes by comparison, the pattern
// table as the standard lays it out, and each pattern's rewrite.
TEST(SelectionTest, EveryPairOfDifferencesFollowsTheRules) {
  const auto classOf = [](int d) {
    if (d <= -3) return 0;
    if (d <= -1) return 1;
    if (d == 0) return 2;
    if (d <= 2) return 3;
    return 4;
  };
  // Rows take the class of the first difference, columns that of the second. Each hex digit names
  // the part whose index is used, counted from 1; 4 stands for the smaller index of the first and
  // third parts.
  const int kPatterns[5][5] = {{0x123, 0x122, 0x122, 0x133, 0x123},
                               {0x113, 0x111, 0x111, 0x444, 0x113},
                               {0x111, 0x111, 0x111, 0x333, 0x113},
                               {0x222, 0x222, 0x222, 0x333, 0x123},
                               {0x123, 0x122, 0x122, 0x133, 0x123}};
  FrameConfig config;
  config.channelCount = 1;
  config.subbandLimit = 11;
  for (int d1 = -5; d1 <= 5; ++d1) {
    // One subband per second difference, around index 30.
    ScaleIndexArray index = {};
    for (int s = 0; s < 11; ++s) {
      // Indices run from 25 to 35, well inside the table. For d1 = -2 and s = 6 they are 28, 30,
      // 29: classes 1 and 3, pattern 0x444, so all three become 28 with code 2.
      index[0][0][s] = static_cast<std::uint32_t>(30 + d1);
      index[0][1][s] = 30;
      index[0][2][s] = static_cast<std::uint32_t>(30 - (s - 5));
    }
    ScaleIndexArray before;
    // The selection overwrites `index`, so the expected values must be worked out from a copy.
    std::memcpy(before, index, sizeof before);
    ScaleSelectArray select = {};
    SelectScaleFactorTransmission(index, select, config);
    for (int s = 0; s < 11; ++s) {
      const int d2 = s - 5;
      std::uint32_t i0 = before[0][0][s];
      std::uint32_t i1 = before[0][1][s];
      std::uint32_t i2 = before[0][2][s];
      int code = 0;
      switch (kPatterns[classOf(d1)][classOf(d2)]) {
        case 0x123:
          code = 0;
          break;
        case 0x122:
          i2 = i1;
          code = 3;
          break;
        case 0x133:
          i1 = i2;
          code = 3;
          break;
        case 0x113:
          i1 = i0;
          code = 1;
          break;
        case 0x111:
          i1 = i2 = i0;
          code = 2;
          break;
        case 0x222:
          i0 = i2 = i1;
          code = 2;
          break;
        case 0x333:
          i0 = i1 = i2;
          code = 2;
          break;
        default:
          // Pattern 0x444 is the one left for this branch.
          i0 = i1 = i2 = std::min(i0, i2);
          code = 2;
          break;
      }
      EXPECT_EQ(select[0][s], code) << d1 << " " << d2;
      EXPECT_EQ(index[0][0][s], i0) << d1 << " " << d2;
      EXPECT_EQ(index[0][1][s], i1) << d1 << " " << d2;
      EXPECT_EQ(index[0][2][s], i2) << d1 << " " << d2;
    }
  }
}

// The fields run subband by subband with the channels inside, and all selection codes come before
// the first factor.
TEST(WriteScaleFactorsTest, WritesCodesThenFactorsForAllocatedSubbandsOnly) {
  FrameConfig config;
  config.channelCount = 2;
  config.subbandLimit = 3;
  AllocationArray allocation = {};
  ScaleSelectArray select = {};
  ScaleIndexArray index = {};
  // (channel 0, subband 0): code 0; (1, 0): not allocated; (0, 1): code 1; (1, 1): code 3;
  // (0, 2): code 2; (1, 2): not allocated; subband 3 is above the limit.
  allocation[0][0] = 1;
  allocation[0][1] = 2;
  allocation[1][1] = 3;
  allocation[0][2] = 1;
  // Allocated but above the limit, so it must add neither a code nor factors.
  allocation[1][3] = 5;
  select[0][0] = 0;
  select[1][0] = 2;
  select[0][1] = 1;
  select[1][1] = 3;
  select[0][2] = 2;
  select[1][3] = 2;
  // All 24 values differ and fit in 6 bits, so a wrong channel, part or subband shows up as a
  // wrong number.
  const std::uint32_t values[2][3][4] = {
      {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}},
      {{13, 14, 15, 16}, {17, 18, 19, 20}, {21, 22, 23, 24}},
  };
  for (int c = 0; c < 2; ++c) {
    for (int p = 0; p < 3; ++p) {
      for (int s = 0; s < 4; ++s) index[c][p][s] = values[c][p][s];
    }
  }

  BitstreamWriter writer;
  ASSERT_TRUE(InitBitBuffer(writer, kLargeBuffer));
  WriteScaleFactors(allocation, select, index, config, writer);
  // Four codes and eight factors make 8 + 48 = 56 bits, exactly 7 bytes, so no bits are left in a
  // partly filled byte when the buffer is read.
  EXPECT_EQ(BitsWritten(writer), 4 * 2 + (3 + 2 + 2 + 1) * 6);
  const std::string bytes = BufferedBytes(writer);
  BitReader reader(bytes);
  EXPECT_EQ(reader.Read(2), 0u);  // (0, 0)
  EXPECT_EQ(reader.Read(2), 1u);  // (0, 1)
  EXPECT_EQ(reader.Read(2), 3u);  // (1, 1)
  EXPECT_EQ(reader.Read(2), 2u);  // (0, 2)
  EXPECT_EQ(reader.Read(6), 1u);  // (0, 0): parts 0, 1, 2
  EXPECT_EQ(reader.Read(6), 5u);
  EXPECT_EQ(reader.Read(6), 9u);
  EXPECT_EQ(reader.Read(6), 2u);  // (0, 1): parts 0 and 2
  EXPECT_EQ(reader.Read(6), 10u);
  // Code 3 normally comes with equal indices in parts 1 and 2. Here they differ, 18 and 22, which
  // pins the second field to part 2.
  EXPECT_EQ(reader.Read(6), 14u);  // (1, 1): parts 0 and 2
  EXPECT_EQ(reader.Read(6), 22u);
  EXPECT_EQ(reader.Read(6), 3u);  // (0, 2): part 0
  ReleaseBitBuffer(writer);
}

}  // namespace

}  // namespace quillfen
