#include <gtest/gtest.h>

#include "platform/platform.h"

namespace {

DWORD g_ticks = 0;
DWORD FakeTicks() { return g_ticks; }

TEST(Timing, TickSourceCanBeReplacedAndRestored) {
  const TickSource previous = SetTickSource(FakeTicks);
  g_ticks = 0xFFFFFFF0u;
  const DWORD before = timeGetTime();
  g_ticks = 0x10u;  // the counter wrapped
  const DWORD after = timeGetTime();
  EXPECT_EQ(static_cast<DWORD>(after - before), 0x20u);
  SetTickSource(previous);
  const DWORD real1 = timeGetTime();
  Sleep(5);
  const DWORD real2 = timeGetTime();
  EXPECT_GE(static_cast<DWORD>(real2 - real1), 4u);
}

TEST(Timing, DevCapsReportAOneMillisecondPeriod) {
  TIMECAPS caps{};
  ASSERT_EQ(timeGetDevCaps(&caps, sizeof caps), TIMERR_NOERROR);
  EXPECT_EQ(caps.wPeriodMin, 1u);
  EXPECT_EQ(timeBeginPeriod(caps.wPeriodMin), TIMERR_NOERROR);
  EXPECT_EQ(timeEndPeriod(caps.wPeriodMin), TIMERR_NOERROR);
}

}  // namespace
