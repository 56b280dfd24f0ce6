/*
 * Checks that a count of 100 ns units becomes seconds by way of whole milliseconds and a
 * single-precision product, both as six-decimal text and as an exact value.
 */
#include "common/log_time.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace quillfen {

namespace {

std::string Printed(std::int64_t t) {
  char text[64];
  std::snprintf(text, sizeof text, "%f", LogSeconds(t));
  return text;
}

struct LogTimeCase {
  std::int64_t t100ns;
  const char* printed;
};

class LogTimeTest : public ::testing::TestWithParam<LogTimeCase> {};

TEST_P(LogTimeTest, PrintsAsTheLogDoes) {
  EXPECT_EQ(Printed(GetParam().t100ns), GetParam().printed);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LogTimeTest,
    ::testing::Values(LogTimeCase{15000000, "1.500000"},  // 1.5 s
                      LogTimeCase{15200000, "1.520000"},
                      LogTimeCase{9999, "0.000000"},   // below a millisecond
                      LogTimeCase{-9999, "0.000000"},  // truncation toward zero
                      LogTimeCase{-15000000, "-1.500000"},
                      // 100000 s: the product is rounded to single precision.
                      LogTimeCase{1000000000000LL, "100000.007812"},
                      // 123456.789 s: float(123456789) * 0.001f, rounded to float.
                      LogTimeCase{1234567890000LL, "123456.796875"}));

// The text cases cannot show this: 1500.0f * 0.001f rounds to about 1.50000012, which %f prints as
// 1.500000 just like an exact 1.5. Comparing the doubles themselves tells the two apart.
TEST(LogTime, ProductIsFormedInSinglePrecision) {
  EXPECT_EQ(LogSeconds(15000000), static_cast<double>(1500.0f * 0.001f));
}

}  // namespace

}  // namespace quillfen
