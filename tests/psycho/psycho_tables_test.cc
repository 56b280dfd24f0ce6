/*
 * Pins down the psychoacoustic tables from three sides: against literal numbers, against the
 * relations that must hold between tables, and bit for bit against an independent computation by
 * ReferenceSetup. Most tests fetch the run-time tables through Tables(), which calls PsychoSetup
 * at 44100 Hz, and read the generated arrays directly. The last suite runs PsychoSetup over many
 * rates and compares both the returned pointer and the text printed on stdout.
 */
#include "psycho/psycho_tables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "psycho/generated_tables.h"
#include "tests/psycho/reference_model.h"

namespace quillfen {

namespace {

// Compares representations, not values: 0.0 and -0.0 differ here although == calls them equal, and
// a NaN matches an identical NaN.
bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Uses EXPECT because the ASSERT macros only compile in functions returning void.
const PsychoTables& Tables() {
  const PsychoTables* t = PsychoSetup(44100.0);
  EXPECT_NE(t, nullptr);
  return *t;
}

TEST(PsychoTables, PartitionsOfTheLines) {
  const PsychoTables& t = Tables();
  EXPECT_EQ(t.partition[0], 0);
  EXPECT_EQ(t.partition[14], 14);
  EXPECT_EQ(t.partition[15], 15);
  EXPECT_EQ(t.partition[16], 15);
  EXPECT_EQ(t.partition[447], 62);
  EXPECT_EQ(t.partition[512], 62);

  const int first_lines[63] = {0,   1,   2,   3,   4,   5,   6,   7,   8,   9,   10,  11,  12,
                               13,  14,  15,  17,  19,  21,  23,  25,  27,  29,  31,  33,  35,
                               37,  39,  41,  44,  47,  50,  53,  56,  59,  62,  66,  70,  74,
                               79,  84,  89,  95,  101, 108, 115, 122, 131, 140, 149, 159, 169,
                               180, 194, 208, 223, 243, 263, 284, 311, 338, 374, 447};
  int sum = 0;
  for (int k = 0; k < 63; ++k) {
    const int first = first_lines[k];
    // The last partition has no successor, so 513, one past the last line, closes it.
    const int next = (k < 62) ? first_lines[k + 1] : 513;
    EXPECT_EQ(t.numlines[k], next - first) << "partition " << k;
    EXPECT_EQ(t.firstLine[k], first) << "partition " << k;
    for (int line = first; line < next; ++line) ASSERT_EQ(t.partition[line], k) << line;
    sum += t.numlines[k];
  }
  EXPECT_EQ(sum, 513);
  EXPECT_EQ(t.numlines[61], 73);
  EXPECT_EQ(t.numlines[62], 66);
}

TEST(PsychoTables, BarkValuesAndToneMaskingLevels) {
  const PsychoTables& t = Tables();
  EXPECT_EQ(t.cbval[0], 0.0);  // line 0 alone, at bark 0
  for (int k = 1; k < 63; ++k) ASSERT_GT(t.cbval[k], t.cbval[k - 1]) << k;
  // Partition 62 holds lines 447 to 512; line 512 (22050 Hz) sits at about bark 24.69.
  EXPECT_GT(t.cbval[62], 24.0);
  EXPECT_LT(t.cbval[62], 24.69);
  // tmn is cbval + 15.5 but at least 24.5, so the floor gives way at bark 9. Partition 19 stays
  // below 8.7 bark (at most 24.2, hence 24.5); partition 20 averages about 9.09 and gets about
  // 24.59.
  for (int k = 0; k < 20; ++k) EXPECT_EQ(t.tmn[k], 24.5) << k;
  EXPECT_LT(t.cbval[19], 8.7);
  for (int k = 20; k < 63; ++k) EXPECT_EQ(t.tmn[k], t.cbval[k] + 15.5) << k;
}

TEST(PsychoTables, SpreadingMatrix) {
  const PsychoTables& t = Tables();
  int zeros = 0;
  for (int i = 0; i < 63; ++i) {
    // At distance 0 the rounded constants of the function cancel only nearly, so the diagonal is
    // not exactly 1.
    EXPECT_NEAR(kSpreading[i][i], 1.0, 1.3e-8) << i;
    double sum = 0.0;
    for (int j = 0; j < 63; ++j) {
      sum += kSpreading[i][j];
      if (kSpreading[i][j] == 0.0) ++zeros;
      const bool inside = j >= t.spreadBegin[i] && j < t.spreadEnd[i];
      // Checks both directions: the non-zero weights of a row form one run without holes, and
      // spreadBegin and spreadEnd bound it tightly.
      ASSERT_EQ(kSpreading[i][j] != 0.0, inside) << i << "," << j;
      // The cut at v <= -100 dB is far from every entry: no entry is near the threshold.
      const double x = 1.05 * (t.cbval[i] - t.cbval[j]);
      const double y = x + 0.474;
      const double v = 15.811389 + 7.5 * y - 17.5 * std::sqrt(1.0 + y * y);
      // Rounding moves v by far less than 0.09 dB, so the pattern of zeros cannot hinge on the
      // last bits of cbval or of the square root.
      ASSERT_GT(std::fabs(v + 100.0), 0.09) << i << "," << j;
    }
    // Exact equality holds only for a sum taken in ascending column order; another order may round
    // differently.
    EXPECT_EQ(kSpreadingRowSums[i], sum) << i;
    EXPECT_EQ(t.nbDivisor[i], kSpreadingRowSums[i] * t.numlines[i]) << i;
  }
  // Of 63 * 63 = 3969 entries, 1999 are therefore non-zero.
  EXPECT_EQ(zeros, 1970);
  // The analysis' column-major copy, grouped by rows: every non-zero weight of a row lies in
  // the columns its group visits, and the padding rows weigh nothing.
  for (int j = 0; j < 63; ++j) {
    for (int i = 0; i < kSpreadRowsPadded; ++i) {
      const double want = (i < 63) ? kSpreading[i][j] : 0.0;
      ASSERT_EQ(t.sByColumn[j][i], want) << i << "," << j;
      // Only non-zero weights are tested, since a group's column range has to cover all its rows
      // and may take in zeros of some of them.
      if (want != 0.0) {
        const int g = i / kSpreadRowGroup;
        ASSERT_GE(j, t.groupBegin[g]) << i << "," << j;
        ASSERT_LT(j, t.groupEnd[g]) << i << "," << j;
      }
    }
  }
  // Towards lower partitions the weights fall faster than towards higher ones.
  EXPECT_LT(kSpreading[20][30], kSpreading[30][20]);
}

// Every table the model defines against the set-up written out step by step, bit for bit: those
// built at run time, and those generated once (the window, the rotations, the spreading matrix
// and its row sums), which must equal their formulas as this machine's C library computes them.
TEST(PsychoTables, SameBitsAsStepByStepSetup) {
  const PsychoTables& t = Tables();
  auto ref = std::make_unique<ReferenceTables>();
  ReferenceSetup(44100.0, *ref);
  EXPECT_EQ(t.absthrTable, ref->absthr_table);
  // Both sides get absthr from LoadAbsthrTable, so this shows only that set-up passes the values
  // on unchanged; ThresholdInQuietRuns checks the values themselves.
  EXPECT_EQ(std::memcmp(t.absthr, ref->absthr, sizeof t.absthr), 0);
  EXPECT_EQ(std::memcmp(t.partition, ref->partition, sizeof t.partition), 0);
  EXPECT_EQ(std::memcmp(t.numlines, ref->numlines, sizeof t.numlines), 0);
  EXPECT_EQ(std::memcmp(t.cbval, ref->cbval, sizeof t.cbval), 0);
  EXPECT_EQ(std::memcmp(t.tmn, ref->tmn, sizeof t.tmn), 0);

  for (int i = 0; i < kFftSize; ++i) ASSERT_TRUE(SameBits(kModelWindow[i], ref->window[i])) << i;
  for (int i = 0; i < kPsyPartitionCount; ++i) {
    for (int j = 0; j < kPsyPartitionCount; ++j) {
      ASSERT_TRUE(SameBits(kSpreading[i][j], ref->s[i][j])) << i << "," << j;
    }
    ASSERT_TRUE(SameBits(kSpreadingRowSums[i], ref->rnorm[i])) << i;
  }
  // ReferenceRotation writes 18 entries, so kFftRotationEntries must not be smaller.
  double rot_cos[kFftRotationEntries];
  double rot_nsin[kFftRotationEntries];
  ReferenceRotation(rot_cos, rot_nsin);
  for (int k = 0; k < kFftRotationEntries; ++k) {
    ASSERT_TRUE(SameBits(kFftRotationCos[k], rot_cos[k])) << k;
    ASSERT_TRUE(SameBits(kFftRotationNegSin[k], rot_nsin[k])) << k;
  }
}

// The extra term of the spreading function, 8 ((x - 0.5)^2 - 2 (x - 0.5)), is 0 at both ends of
// its range and -8 in the middle: a pair of partitions 1.5 / 1.05 bark apart gets 8 dB less
// than the smooth part of the function alone.
TEST(PsychoTables, SpreadingDip) {
  const PsychoTables& t = Tables();
  int inside = 0;
  for (int i = 0; i < 63; ++i) {
    for (int j = 0; j < 63; ++j) {
      const double x = 1.05 * (t.cbval[i] - t.cbval[j]);
      const double y = x + 0.474;
      const double v = 15.811389 + 7.5 * y - 17.5 * std::sqrt(1.0 + y * y);
      // These entries are stored as 0, whose logarithm is minus infinity.
      if (v <= -100.0) continue;
      // Undoes the exponential: 0.2302585093 is ln(10) / 10, so the quotient is the weight in dB,
      // and taking off v leaves the extra term alone.
      const double db = std::log(kSpreading[i][j]) / 0.2302585093 - v;  // the extra term
      if (x < 0.5 || x > 2.5) {
        ASSERT_NEAR(db, 0.0, 1e-9) << i << "," << j;
      } else {
        ++inside;
        // u runs from 0 to 2. For x = 1, u = 0.5 and the term is 8 * (0.25 - 1) = -6 dB.
        const double u = x - 0.5;
        ASSERT_NEAR(db, 8.0 * (u * u - 2.0 * u), 1e-9) << i << "," << j;
        ASSERT_LE(db, 1e-9);
        ASSERT_GE(db, -8.0 - 1e-9);
      }
    }
  }
  // Without a pair inside the range the checks of the dip would pass without having run.
  EXPECT_GT(inside, 0);
}

TEST(PsychoTables, Window) {
  // The argument is (i - 0.5) steps of 2 pi / 1024, so the first sample is slightly above 0, about
  // 2.35e-6.
  EXPECT_EQ(kModelWindow[0], 0.5 * (1.0 - std::cos(-0.5 * 0.006135923151542559)));
  EXPECT_GT(kModelWindow[0], 0.0);
  EXPECT_LT(kModelWindow[0], 1e-5);
  // The half-step shift puts the peak at 512.5, midway between these two samples, which therefore
  // agree except for rounding.
  EXPECT_NEAR(kModelWindow[512], kModelWindow[513], 1e-15);
  for (int i = 0; i < 1024; ++i) {
    if (i != 512 && i != 513) {
      ASSERT_LT(kModelWindow[i], kModelWindow[512]) << i;
    }
  }
}

TEST(PsychoTables, ThresholdInQuietRuns) {
  const PsychoTables& t = Tables();
  EXPECT_EQ(t.absthrTable, 1);
  struct Probe {
    int line;
    double value;
  };
  // The curve is made of runs of equal values. Neighbouring probes such as 47 and 48, or 367 and
  // 368, fix the exact line where one run ends and the next begins.
  const Probe probes[] = {
      {0, 488357088.0},        {1, 5898447.0},        {16, 43524.88},
      {47, 13419.54},          {48, 12238.76},        {49, 12238.76},
      {76, 4849.95},           {77, 4849.95},         {95, 7975.13},
      {96, 9500.31},           {99, 9500.31},         {191, 52328.41},
      {192, 62912.59},         {199, 62912.59},       {367, 34020253696.0},
      {368, 124950298624.0},   {463, 124950298624.0}, {464, 60776765194240.0},
      {512, 60776765194240.0},
  };
  for (const Probe& p : probes) EXPECT_EQ(t.absthr[p.line], p.value) << "line " << p.line;
  // The minimum of the curve lies at lines 76 and 77 (about 36.9 dB).
  for (int i = 0; i < 513; ++i) ASSERT_GE(t.absthr[i], t.absthr[76]) << i;
  // The values are energies, hence 10 * log10: 4849.95 gives 36.86 dB.
  EXPECT_NEAR(10.0 * std::log10(t.absthr[76]), 36.9, 0.05);
  EXPECT_NEAR(10.0 * std::log10(t.absthr[0]), 86.9, 0.05);
}

TEST(PsychoTables, LoadAbsthrTable) {
  std::vector<double> a(513, 0.0), b(513, 0.0);
  EXPECT_TRUE(LoadAbsthrTable(a.data(), 1));
  EXPECT_TRUE(LoadAbsthrTable(b.data(), 1));
  EXPECT_EQ(std::memcmp(a.data(), b.data(), 513 * sizeof(double)), 0);
  EXPECT_EQ(std::memcmp(a.data(), Tables().absthr, 513 * sizeof(double)), 0);
  // The analysis divides by thresholds that are never below these values, so a zero here could
  // reach a division.
  for (double v : a) ASSERT_GT(v, 0.0);

  for (int table : {0, 2, -1}) {
    // The fill value 7.0 reveals any write: a refused table number must leave the caller's array
    // untouched.
    std::vector<double> c(513, 7.0);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(LoadAbsthrTable(c.data(), table));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "absthr table: Not valid table number\n");
    for (double v : c) ASSERT_EQ(v, 7.0);
  }
}

struct RateCase {
  double hz;
  const char* message;  // nullptr: accepted
};

class PsychoSetupRate : public testing::TestWithParam<RateCase> {};

TEST_P(PsychoSetupRate, AcceptsOnlyWhatRoundsTo44100) {
  const RateCase c = GetParam();
  testing::internal::CaptureStdout();
  const PsychoTables* t = PsychoSetup(c.hz);
  const std::string out = testing::internal::GetCapturedStdout();
  if (c.message == nullptr) {
    // Each accepted rate must yield the very same object, not merely equal tables.
    EXPECT_EQ(t, &Tables());
    EXPECT_EQ(out, "");
  } else {
    EXPECT_EQ(t, nullptr);
    EXPECT_EQ(out, c.message);
  }
}

// Halves round up: 44099.5 is accepted, while 44100.5 becomes 44101 and is refused. The last two
// cases cover input with no integer value: NaN is reported as 0, and 1e300 is held at the largest
// 32-bit int.
INSTANTIATE_TEST_SUITE_P(
    Rates, PsychoSetupRate,
    testing::Values(RateCase{44100.0, nullptr}, RateCase{44099.5, nullptr},
                    RateCase{44100.49, nullptr},
                    RateCase{44100.5, "error, invalid sampling frequency: 44101 Hz\n"},
                    RateCase{44099.4, "error, invalid sampling frequency: 44099 Hz\n"},
                    RateCase{48000.0, "error, invalid sampling frequency: 48000 Hz\n"},
                    RateCase{32000.0, "error, invalid sampling frequency: 32000 Hz\n"},
                    RateCase{0.0, "error, invalid sampling frequency: 0 Hz\n"},
                    RateCase{NAN, "error, invalid sampling frequency: 0 Hz\n"},
                    RateCase{1e300, "error, invalid sampling frequency: 2147483647 Hz\n"}));

}  // namespace

}  // namespace quillfen
