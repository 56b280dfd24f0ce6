// Allocation tables, their choice per bit rate, and the slot account of each bit rate.
#include "encoder/internal/frame_config.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "encoder/bitrate_tables.h"
#include "encoder/internal/frame_slots.h"
#include "tests/encoder/layer2_tables.h"

namespace quillfen {

namespace {

using encoder_test::CodingOf;
using encoder_test::RangesOf;
using encoder_test::StepCoding;
using encoder_test::SubbandRange;

struct RateCase {
  std::int32_t bitrateIndex;
  std::int32_t kbps;
  std::int32_t table;
  std::int32_t subbandLimit;
  // Floored, not rounded: 128 kbit/s gives 417.96 slots and counts as 417, the remainder being
  // left to slotFraction.
  std::int32_t wholeSlots;  // floor(1152 / 44.1 x kbps / 8), worked out by hand
};

// The table changes between 96 and 112 kbit/s and again between 160 and 192, so the rows on either
// side of those steps pin the choice. The limit follows from the table alone: 8, 27 or 30.
const RateCase kRateCases[] = {
    {1, 32, 2, 8, 104},     {2, 48, 2, 8, 156},     {3, 56, 2, 8, 182},    {4, 64, 2, 8, 208},
    {5, 80, 2, 8, 261},     {6, 96, 2, 8, 313},     {7, 112, 0, 27, 365},  {8, 128, 0, 27, 417},
    {9, 160, 0, 27, 522},   {10, 192, 1, 30, 626},  {11, 224, 1, 30, 731}, {12, 256, 1, 30, 835},
    {13, 320, 1, 30, 1044}, {14, 384, 1, 30, 1253},
};

class RateTest : public ::testing::TestWithParam<RateCase> {};

TEST_P(RateTest, ChoosesTableAndGeometry) {
  const RateCase& c = GetParam();
  EXPECT_EQ(kLayer2BitrateKbps[c.bitrateIndex], c.kbps);
  FrameHeaderInfo header;
  header.bitrateIndex = c.bitrateIndex;
  FrameConfig config;
  config.header = &header;
  config.channelCount = 2;
  EXPECT_EQ(ChooseAllocationTable(config), c.subbandLimit);
  EXPECT_EQ(config.tableNumber, c.table);
  ASSERT_NE(config.allocationTable, nullptr);
  // The choice leaves its buffer in the config, which has no owner here to free it, so each case
  // releases its own.
  ReleaseNamedBuffer(config.allocationTable);

  const FrameGeometry g = ComputeFrameGeometry(c.bitrateIndex, 0);
  EXPECT_EQ(g.wholeSlots, c.wholeSlots);
  // Strictly between 0 and 1 because a frame holds kbps x 160 / 49 slots at 44.1 kHz, and no
  // listed rate is a multiple of 49.
  EXPECT_GT(g.slotFraction, 0.0);
  EXPECT_LT(g.slotFraction, 1.0);
}

INSTANTIATE_TEST_SUITE_P(EveryIndex, RateTest, ::testing::ValuesIn(kRateCases),
                         [](const auto& param) {
                           // gtest accepts only letters, digits and underscores in these names,
                           // and they must be unique; the index gives both, as in "Index11".
                           return "Index" + std::to_string(param.param.bitrateIndex);
                         });

TEST(FrameGeometryTest, At224kbpsThreeFramesInSevenArePadded) {
  const FrameGeometry g = ComputeFrameGeometry(11, 0);
  EXPECT_EQ(g.wholeSlots, 731);
  // 224 x 160 / 49 = 731 + 3/7, so seven frames together owe three slots beyond their 731 each.
  EXPECT_NEAR(g.slotFraction, 3.0 / 7.0, 1e-12);
}

TEST(FrameGeometryTest, At64kbpsNearlyEveryFrameIsPadded) {
  const FrameGeometry g = ComputeFrameGeometry(4, 0);
  EXPECT_EQ(g.wholeSlots, 208);
  // 64 x 160 / 49 = 208.98, just short of 209.
  EXPECT_GT(g.slotFraction, 0.97);
}

TEST(BitrateIndexTest, OnlyOneToFourteenAreUsable) {
  // Covers all sixteen values of the header's four-bit field; both ends, 0 and 15, must be
  // refused.
  for (int index = 0; index < 16; ++index) {
    EXPECT_EQ(IsValidBitrateIndex(index), index >= 1 && index <= 14) << index;
  }
}

class AllocationTableTest : public ::testing::TestWithParam<int> {};

// Builds the expected table from the subband ranges, then compares every entry, including those
// beyond the limit, which must stay zero.
TEST_P(AllocationTableTest, HoldsTheStandardEntriesAndZerosElsewhere) {
  const int number = GetParam();
  AllocationTable expected;
  std::memset(&expected, 0, sizeof expected);
  int entries = 0;
  int limit = 0;
  for (const SubbandRange& r : RangesOf(number)) {
    for (int s = r.first; s <= r.last; ++s) {
      // Index 0 means no samples are coded, so its bits member carries the width of the allocation
      // field instead.
      expected.entry[s][0] = {0, r.fieldWidth, 0, 0};
      // A field of w bits has 2^w codes, one of them taken by index 0: a width of 4 needs 15 step
      // counts.
      ASSERT_EQ(r.steps.size() + 1, 1u << r.fieldWidth);
      for (std::size_t k = 0; k < r.steps.size(); ++k) {
        const StepCoding c = CodingOf(r.steps[k]);
        expected.entry[s][k + 1] = {c.steps, c.bits, c.grouping, c.quantClass};
      }
      entries += static_cast<int>(r.steps.size()) + 1;
      // Ends as one past the last subband, which relies on the ranges being in ascending order.
      limit = s + 1;
    }
  }
  EXPECT_EQ(kBuiltInAllocationTables[number].entryCount, entries);

  AllocationTable loaded;
  std::memset(&loaded, 0, sizeof loaded);
  EXPECT_EQ(LoadAllocationTable(number, loaded), limit);
  for (int s = 0; s < kSubbands; ++s) {
    for (int k = 0; k < kAllocationIndexes; ++k) {
      const AllocationEntry& a = loaded.entry[s][k];
      const AllocationEntry& e = expected.entry[s][k];
      EXPECT_TRUE(a.steps == e.steps && a.bits == e.bits && a.grouping == e.grouping &&
                  a.quantClass == e.quantClass)
          << "table " << number << " subband " << s << " index " << k;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(BuiltIn, AllocationTableTest, ::testing::Values(0, 1, 2));

TEST(LoadAllocationTableTest, AnyOtherNumberLoadsTableZero) {
  for (int number : {-1, 3, 7}) {
    AllocationTable loaded;
    std::memset(&loaded, 0, sizeof loaded);
    EXPECT_EQ(LoadAllocationTable(number, loaded), 27) << number;
    // The limit alone would not show that entries were filled in, so this looks into the last
    // subband, 26.
    EXPECT_EQ(loaded.entry[26][3].steps, 65535);
  }
}

// An allocator that always fails.
void* NoMemory(std::size_t, const char*) { return nullptr; }

// A stereo stream at index 11 (192 kbit/s), its table 1 loaded.
class ChooseAllocationTableTest : public ::testing::Test {
 protected:
  ChooseAllocationTableTest() {
    header.bitrateIndex = 11;
    config.header = &header;
    config.channelCount = 2;
    // Leaves a buffer in config that the fixture never frees, so each test must end with it
    // released.
    config.subbandLimit = ChooseAllocationTable(config);
  }

  FrameHeaderInfo header;
  FrameConfig config;
};

TEST_F(ChooseAllocationTableTest, KeepsTheLoadedTableWhenTheChoiceIsUnchanged) {
  AllocationTable* const first = config.allocationTable;
  header.bitrateIndex = 14;  // still table 1
  // With an allocator that can only fail, returning 30 shows that no new buffer was needed.
  EXPECT_EQ(ChooseAllocationTable(config, NoMemory), 30);
  EXPECT_EQ(config.allocationTable, first);
  ReleaseNamedBuffer(config.allocationTable);
}

TEST_F(ChooseAllocationTableTest, ReportsAMissingBufferAndHoldsNoTable) {
  header.bitrateIndex = 8;  // table 0: the loaded table 1 must go
  EXPECT_EQ(ChooseAllocationTable(config, NoMemory), -1);
  EXPECT_EQ(config.allocationTable, nullptr);
  // -1 is none of the built-in numbers 0 to 2, so the config no longer claims a table.
  EXPECT_EQ(config.tableNumber, -1);
}

}  // namespace

}  // namespace quillfen
