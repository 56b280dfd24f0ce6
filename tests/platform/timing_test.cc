/*
 * Checks the timing calls through replaceable sources and through the begin/end counting of timer
 * periods. The tick and caps sources are process-wide, so each test that installs a fake takes it
 * out again before it ends.
 */
#include <gtest/gtest.h>

#include "platform/platform.h"

namespace {

DWORD g_ticks = 0;
DWORD FakeTicks() { return g_ticks; }

TEST(Timing, TickSourceCanBeReplacedAndRestored) {
  const TickSource previous = SetTickSource(FakeTicks);
  g_ticks = 0xFFFFFFF0u;
  const DWORD before = timeGetTime();
  // Unsigned subtraction survives the wrap: 0x10 - 0xFFFFFFF0 is 0x20 modulo 2^32.
  g_ticks = 0x10u;  // the counter wrapped
  const DWORD after = timeGetTime();
  EXPECT_EQ(static_cast<DWORD>(after - before), 0x20u);
  // Must come before the real readings; under the fake both would be 0x10 and differ by 0.
  SetTickSource(previous);
  const DWORD real1 = timeGetTime();
  Sleep(5);
  const DWORD real2 = timeGetTime();
  EXPECT_GE(static_cast<DWORD>(real2 - real1), 4u);
}

MMRESULT FiveMillisecondCaps(TIMECAPS* caps) {
  caps->wPeriodMin = 5;
  caps->wPeriodMax = 50;
  return TIMERR_NOERROR;
}

TEST(Timing, DevCapsReportAOneMillisecondPeriodUnlessReplaced) {
  TIMECAPS caps{};
  ASSERT_EQ(timeGetDevCaps(&caps, sizeof caps), TIMERR_NOERROR);
  EXPECT_EQ(caps.wPeriodMin, 1u);
  EXPECT_EQ(timeGetDevCaps(&caps, sizeof caps - 1), TIMERR_NOCANDO);
  SetTimerCapsSource(&FiveMillisecondCaps);
  ASSERT_EQ(timeGetDevCaps(&caps, sizeof caps), TIMERR_NOERROR);
  EXPECT_EQ(caps.wPeriodMin, 5u);
  // The setter returns the source it displaces, so this line both checks that and removes the
  // fake.
  EXPECT_EQ(SetTimerCapsSource(nullptr), &FiveMillisecondCaps);
}

TEST(Timing, PeriodsAreCountedUntilTheirMatchingEnd) {
  const UINT period = 7;                             // no other test asks for this one
  EXPECT_EQ(timeEndPeriod(period), TIMERR_NOCANDO);  // nothing begun
  EXPECT_EQ(timeBeginPeriod(period), TIMERR_NOERROR);
  EXPECT_EQ(timeBeginPeriod(period), TIMERR_NOERROR);
  EXPECT_EQ(OpenTimerPeriods(period), 2u);
  // Period 8 has no open begin, and its refusal must leave the two begins of 7 to be ended below.
  EXPECT_EQ(timeEndPeriod(period + 1), TIMERR_NOCANDO);
  EXPECT_EQ(timeEndPeriod(period), TIMERR_NOERROR);
  EXPECT_EQ(timeEndPeriod(period), TIMERR_NOERROR);
  EXPECT_EQ(OpenTimerPeriods(period), 0u);
  EXPECT_EQ(timeBeginPeriod(0), TIMERR_NOCANDO);
}

}  // namespace
