// Every build of the spreading sums against the row sums written out directly: each row's
// non-zero weights in column order, from +0, bit for bit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "psycho/generated_tables.h"
#include "psycho/internal/spreading_kernels.h"
#include "tests/support/kernel_builds.h"

namespace quillfen {

namespace {

TEST(SpreadingLanes, EveryBuildGivesTheDirectRowSums) {
  const PsychoTables* t = PsychoSetup(44100.0);
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(qf_test::KernelOrderProblem(SpreadRowsBuilds()), "");
  const std::vector<SpreadRowsBuild> builds = qf_test::RunnableBuilds(SpreadRowsBuilds());
  std::mt19937_64 rng(63);
  std::uniform_real_distribution<double> level(-3.0, 14.0);
  for (int trial = 0; trial < 20; ++trial) {
    // Partition sums over many magnitudes, some exactly 0 (silent partitions).
    double ge[kPsyPartitionCount], gc[kPsyPartitionCount];
    for (int j = 0; j < kPsyPartitionCount; ++j) {
      const bool silent = (j + trial) % 7 == 0;
      ge[j] = silent ? 0.0 : std::pow(10.0, level(rng));
      gc[j] = silent ? 0.0 : ge[j] * std::uniform_real_distribution<double>(0.0, 1.0)(rng);
    }
    for (const SpreadRowsBuild& build : builds) {
      double e[kSpreadRowsPadded], ec[kSpreadRowsPadded];
      build.rows(*t, ge, gc, e, ec);
      for (int i = 0; i < kPsyPartitionCount; ++i) {
        double de = 0.0, dec = 0.0;
        for (int j = 0; j < kPsyPartitionCount; ++j) {
          if (kSpreading[i][j] == 0.0) continue;
          de += kSpreading[i][j] * ge[j];
          dec += kSpreading[i][j] * gc[j];
        }
        ASSERT_EQ(std::memcmp(&e[i], &de, sizeof de), 0)
            << build.name << " row " << i << ", trial " << trial;
        ASSERT_EQ(std::memcmp(&ec[i], &dec, sizeof dec), 0)
            << build.name << " row " << i << ", trial " << trial;
      }
    }
  }
}

}  // namespace

}  // namespace quillfen
