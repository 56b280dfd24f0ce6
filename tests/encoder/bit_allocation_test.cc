// Greedy bit allocation: which entry gets the next step, what a step costs, when the loop
// stops, and the allocation fields.
#include "encoder/internal/bit_allocation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>

#include "tests/encoder/encoder_test_support.h"
#include "tests/encoder/reference_stages.h"

namespace quillfen {

namespace {

using encoder_reference::DirectAllocateBits;
using encoder_test::BitReader;
using encoder_test::BufferedBytes;
using encoder_test::kLargeBuffer;

// A stereo configuration with built-in table `number` loaded.
class Config {
 public:
  explicit Config(int number) : table_(std::make_unique<AllocationTable>()) {
    std::memset(table_.get(), 0, sizeof *table_);
    config.header = &header_;
    config.channelCount = 2;
    config.allocationTable = table_.get();
    config.tableNumber = number;
    config.subbandLimit = LoadAllocationTable(number, *table_);
    config.jointStereoBound = config.subbandLimit;
  }
  // Header and allocation fields of both channels.
  std::int32_t FixedBits() const {
    std::int32_t widths = 0;
    for (int s = 0; s < config.subbandLimit; ++s) widths += table_->entry[s][0].bits;
    return 32 + 2 * widths;
  }
  const AllocationTable& table() const { return *table_; }
  FrameConfig config;

 private:
  FrameHeaderInfo header_;
  std::unique_ptr<AllocationTable> table_;
};

// Mask ratios that make every entry uninteresting (MNR +1000) except the ones a test raises,
// and selection code 2 (one scale factor) everywhere.
struct Inputs {
  Inputs() {
    for (auto& row : maskRatio) {
      for (double& m : row) m = -1000.0;
    }
    for (auto& row : scaleSelect) {
      for (std::int32_t& c : row) c = 2;
    }
  }
  MaskRatioArray maskRatio;
  ScaleSelectArray scaleSelect;
  AllocationArray allocation = {};
};

constexpr std::int32_t kFirstStep = 60 + 2 + 6;  // 3-step codewords, selection code, one factor

int AllocatedEntries(const AllocationArray& allocation) {
  int n = 0;
  for (const auto& row : allocation) {
    for (std::int32_t a : row) n += a != 0;
  }
  return n;
}

TEST(AllocateBitsTest, NothingFitsLeavesEverythingAsStuffing) {
  Config c(1);
  EXPECT_EQ(c.FixedBits(), 32 + 2 * 94);
  Inputs in;
  in.maskRatio[0][3] = 30.0;
  std::int32_t available = c.FixedBits() + kFirstStep - 1;
  AllocateBits(in.maskRatio, in.scaleSelect, in.allocation, available, c.config);
  EXPECT_EQ(AllocatedEntries(in.allocation), 0);
  EXPECT_EQ(available, kFirstStep - 1);
}

TEST(AllocateBitsTest, StepThatExactlyFitsIsTaken) {
  Config c(1);
  Inputs in;
  in.maskRatio[1][3] = 30.0;
  std::int32_t available = c.FixedBits() + kFirstStep;
  AllocateBits(in.maskRatio, in.scaleSelect, in.allocation, available, c.config);
  EXPECT_EQ(in.allocation[1][3], 1);
  EXPECT_EQ(AllocatedEntries(in.allocation), 1);
  EXPECT_EQ(available, 0);
}

TEST(AllocateBitsTest, TiesGoToTheLowerSubbandThenChannelZero) {
  Config c(1);
  {
    Inputs in;
    in.maskRatio[1][4] = 10.0;
    in.maskRatio[1][9] = 10.0;
    std::int32_t available = c.FixedBits() + kFirstStep;
    AllocateBits(in.maskRatio, in.scaleSelect, in.allocation, available, c.config);
    EXPECT_EQ(in.allocation[1][4], 1);
    EXPECT_EQ(in.allocation[1][9], 0);
  }
  {
    Inputs in;
    in.maskRatio[0][9] = 10.0;
    in.maskRatio[1][9] = 10.0;
    std::int32_t available = c.FixedBits() + kFirstStep;
    AllocateBits(in.maskRatio, in.scaleSelect, in.allocation, available, c.config);
    EXPECT_EQ(in.allocation[0][9], 1);
    EXPECT_EQ(in.allocation[1][9], 0);
  }
}

TEST(AllocateBitsTest, FirstStepPaysTheScaleFactorsOfItsSelectionCode) {
  Config c(1);
  struct Case {
    std::int32_t code;
    std::int32_t cost;
  };
  for (const Case& k : {Case{2, 60 + 8}, Case{0, 60 + 20}, Case{1, 60 + 14}, Case{3, 60 + 14}}) {
    for (std::int32_t extra : {-1, 0}) {
      Inputs in;
      in.maskRatio[0][5] = 20.0;
      for (auto& row : in.scaleSelect) {
        for (std::int32_t& code : row) code = k.code;  // every first step costs the same
      }
      std::int32_t available = c.FixedBits() + k.cost + extra;
      AllocateBits(in.maskRatio, in.scaleSelect, in.allocation, available, c.config);
      EXPECT_EQ(in.allocation[0][5], extra == 0 ? 1 : 0) << "code " << k.code;
      EXPECT_EQ(available, extra == 0 ? 0 : k.cost - 1) << "code " << k.code;
    }
  }
}

TEST(AllocateBitsTest, GroupedToUngroupedStepCostsOnlyTheSampleDifference) {
  // Subband 0 of table 1: index 1 is 3 steps in 5-bit codewords, index 2 is 7 steps in 3-bit
  // codes: 12 x (9 - 5) = 48 more bits, no scale factors charged again.
  Config c(1);
  for (std::int32_t extra : {-1, 0}) {
    Inputs in;
    in.maskRatio[0][0] = 100.0;
    std::int32_t available = c.FixedBits() + kFirstStep + 48 + extra;
    AllocateBits(in.maskRatio, in.scaleSelect, in.allocation, available, c.config);
    EXPECT_EQ(in.allocation[0][0], extra == 0 ? 2 : 1);
    EXPECT_EQ(available, extra == 0 ? 0 : 47);
  }
}

TEST(AllocateBitsTest, MaskOfTenDbGivesMinusTenThenMinusThree) {
  // Subband 2 starts at MNR -10 and, after its first step (7.00 dB), stands at -3: it then
  // comes after an entry at -4 but before one at -2.
  Config c(1);
  {
    Inputs in;
    in.maskRatio[0][2] = 10.0;
    in.maskRatio[0][6] = 4.0;  // -4
    std::int32_t available = c.FixedBits() + 2 * kFirstStep;
    AllocateBits(in.maskRatio, in.scaleSelect, in.allocation, available, c.config);
    EXPECT_EQ(in.allocation[0][2], 1);
    EXPECT_EQ(in.allocation[0][6], 1);
    EXPECT_EQ(available, 0);
  }
  {
    Inputs in;
    in.maskRatio[0][2] = 10.0;
    in.maskRatio[0][6] = 2.0;  // -2
    std::int32_t available = c.FixedBits() + 2 * kFirstStep;
    AllocateBits(in.maskRatio, in.scaleSelect, in.allocation, available, c.config);
    EXPECT_EQ(in.allocation[0][2], 2);
    EXPECT_EQ(in.allocation[0][6], 0);
    EXPECT_EQ(available, kFirstStep - 48);
  }
}

TEST(AllocateBitsTest, FieldWidthLimitsTheIndex) {
  for (int number : {0, 1, 2}) {
    Config c(number);
    Inputs in;
    std::int32_t available = 1 << 20;
    std::int32_t cost = 0;
    AllocateBits(in.maskRatio, in.scaleSelect, in.allocation, available, c.config);
    for (int ch = 0; ch < 2; ++ch) {
      for (int s = 0; s < kSubbands; ++s) {
        if (s >= c.config.subbandLimit) {
          EXPECT_EQ(in.allocation[ch][s], 0);
          continue;
        }
        const std::int32_t top = (1 << c.table().entry[s][0].bits) - 1;
        ASSERT_EQ(in.allocation[ch][s], top) << number << " " << s;
        const AllocationEntry& e = c.table().entry[s][top];
        cost += 12 * e.grouping * e.bits + 2 + 6;
      }
    }
    EXPECT_EQ(available, (1 << 20) - c.FixedBits() - cost) << number;
  }
}

TEST(AllocateBitsTest, SilenceStillSpendsTheFrame) {
  Config c(1);
  Inputs in;
  for (auto& row : in.maskRatio) {
    for (double& m : row) m = -150.0;
  }
  std::int32_t available = 731 * 8;
  AllocateBits(in.maskRatio, in.scaleSelect, in.allocation, available, c.config);
  EXPECT_EQ(AllocatedEntries(in.allocation), 60);
  EXPECT_GE(available, 0);
  // Every entry got a step, and what is left is less than a first step would cost.
  EXPECT_LT(available, kFirstStep);
}

TEST(AllocateBitsTest, SubbandsAboveTheLimitEndAtZero) {
  Config c(2);
  Inputs in;
  for (auto& row : in.allocation) {
    for (std::int32_t& a : row) a = 9;
  }
  std::int32_t available = 200 * 8;
  AllocateBits(in.maskRatio, in.scaleSelect, in.allocation, available, c.config);
  for (int ch = 0; ch < 2; ++ch) {
    for (int s = 8; s < kSubbands; ++s) EXPECT_EQ(in.allocation[ch][s], 0) << ch << " " << s;
  }
}

TEST(AllocateBitsTest, MatchesTheFullScanOnVariedFrames) {
  std::mt19937 random(8);
  // Mask ratios from a small set, so that ties are common, with now and then a NaN or a
  // ratio that puts the MNR out of reach.
  const double kRatios[] = {-30.0, -3.5, 0.0,  -0.0, 4.25,         10.0,
                            17.0,  31.5, 60.0, -1e7, std::nan(""), 1e-300};
  for (int trial = 0; trial < 3000; ++trial) {
    Config c(trial % 3);
    Inputs in;
    for (auto& row : in.maskRatio) {
      for (double& m : row) {
        m = (trial % 5 == 0) ? (static_cast<double>(random() % 2000) - 500.0) / 16.0
                             : kRatios[random() % (sizeof kRatios / sizeof kRatios[0])];
      }
    }
    for (auto& row : in.scaleSelect) {
      for (std::int32_t& code : row) code = static_cast<std::int32_t>(random() % 4);
    }
    AllocationArray direct = {};
    std::int32_t budget = c.FixedBits() - 40 + static_cast<std::int32_t>(random() % 12000);
    std::int32_t directBudget = budget;
    AllocateBits(in.maskRatio, in.scaleSelect, in.allocation, budget, c.config);
    DirectAllocateBits(in.maskRatio, in.scaleSelect, direct, directBudget, c.config);
    ASSERT_EQ(budget, directBudget) << "trial " << trial;
    for (int ch = 0; ch < 2; ++ch) {
      for (int s = 0; s < kSubbands; ++s) {
        ASSERT_EQ(in.allocation[ch][s], direct[ch][s])
            << "trial " << trial << " " << ch << " " << s;
      }
    }
  }
}

// The allocation stops as soon as fewer than 12 bits are left, since no step costs less:
// in every table a granule's bits (grouping x bits) grow by at least one per index.
TEST(AllocateBitsTest, NoStepOfAnyTableCostsLessThanTwelveBits) {
  for (int number = 0; number < kAllocationTableCount; ++number) {
    Config c(number);
    for (int s = 0; s < c.config.subbandLimit; ++s) {
      const int top = (1 << c.table().entry[s][0].bits) - 1;
      int previous = 0;
      for (int k = 1; k <= top; ++k) {
        const AllocationEntry& e = c.table().entry[s][k];
        const int granuleBits = e.grouping * e.bits;
        EXPECT_GE(12 * (granuleBits - previous), 12) << number << " " << s << " " << k;
        previous = granuleBits;
      }
    }
  }
}

TEST(WriteAllocationTest, WritesEachFieldInItsWidthSubbandsOuter) {
  Config c(0);
  AllocationArray allocation = {};
  for (int s = 0; s < 27; ++s) {
    allocation[0][s] = s % ((1 << c.table().entry[s][0].bits));
    allocation[1][s] = (s + 1) % ((1 << c.table().entry[s][0].bits));
  }
  allocation[0][27] = 1;  // above the limit: never written
  BitstreamWriter writer;
  ASSERT_TRUE(InitBitBuffer(writer, kLargeBuffer));
  WriteAllocation(allocation, c.config, writer);
  EXPECT_EQ(BitsWritten(writer), c.FixedBits() - 32);
  const std::string bytes = BufferedBytes(writer);
  BitReader reader(bytes);
  for (int s = 0; s < 27; ++s) {
    for (int ch = 0; ch < 2; ++ch) {
      EXPECT_EQ(reader.Read(c.table().entry[s][0].bits),
                static_cast<std::uint32_t>(allocation[ch][s]))
          << s << " " << ch;
    }
  }
  ReleaseBitBuffer(writer);
}

}  // namespace

}  // namespace quillfen
