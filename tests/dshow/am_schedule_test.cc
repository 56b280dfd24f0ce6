// CAMSchedule on its own: order, firing, cookies and the wake-up event.
#include "dshow/am_schedule.h"

#include <gtest/gtest.h>

namespace {

constexpr REFERENCE_TIME kNone = CAMSchedule::kNoAdvise;

// An auto-reset wake-up event, three one-shot events and a semaphore, closed at the end.
class ScheduleTest : public ::testing::Test {
 protected:
  ~ScheduleTest() override {
    for (HANDLE h : {wake_, a_, b_, c_, sem_}) CloseHandle(h);
  }

  static bool Signalled(HANDLE h) { return WaitForSingleObject(h, 0) == WAIT_OBJECT_0; }
  // Takes every count the semaphore holds.
  int Releases() {
    int n = 0;
    while (Signalled(sem_)) ++n;
    return n;
  }

  HANDLE wake_ = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  HANDLE a_ = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  HANDLE b_ = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  HANDLE c_ = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  HANDLE sem_ = CreateSemaphore(nullptr, 0, 100, nullptr);
  CAMSchedule schedule_{wake_};
};

TEST_F(ScheduleTest, NothingPendingAnswersNoAdvise) {
  EXPECT_EQ(schedule_.GetEvent(), wake_);
  EXPECT_EQ(schedule_.GetNextAdviseTime(), kNone);
  EXPECT_EQ(schedule_.Advise(kNone - 1), kNone);
  EXPECT_FALSE(Signalled(wake_));
}

TEST_F(ScheduleTest, WakeEventOnlyForANewEarliestAdvise) {
  EXPECT_NE(schedule_.AddAdvisePacket(200, 0, a_, FALSE), 0u);
  EXPECT_TRUE(Signalled(wake_));  // the first one is the earliest
  EXPECT_NE(schedule_.AddAdvisePacket(300, 0, b_, FALSE), 0u);
  EXPECT_NE(schedule_.AddAdvisePacket(200, 0, b_, FALSE), 0u);  // ties with the earliest
  EXPECT_FALSE(Signalled(wake_));
  EXPECT_NE(schedule_.AddAdvisePacket(100, 50, sem_, TRUE), 0u);
  EXPECT_TRUE(Signalled(wake_));
  EXPECT_EQ(schedule_.GetNextAdviseTime(), 100);
  EXPECT_EQ(schedule_.PendingCount(), 4u);
}

TEST_F(ScheduleTest, OneShotThatWouldBeEarliestIsLeftToTheCallerWithoutAWakeUp) {
  // Nothing pending: not stored, nothing set, and its cookie is drawn all the same.
  const CAMSchedule::OneShot alone = schedule_.AddOneShotUnlessEarliest(500, a_);
  EXPECT_NE(alone.cookie, 0u);
  EXPECT_FALSE(alone.stored);
  EXPECT_EQ(schedule_.PendingCount(), 0u);
  EXPECT_FALSE(Signalled(wake_));
  EXPECT_FALSE(Signalled(a_));
  EXPECT_EQ(schedule_.Unadvise(alone.cookie), S_FALSE);

  const DWORD_PTR pending = schedule_.AddAdvisePacket(200, 100, sem_, TRUE);
  EXPECT_EQ(pending, alone.cookie + 1);
  EXPECT_TRUE(Signalled(wake_));
  // Ahead of what is pending: left to the caller. At or behind it: stored, and as it is not
  // the earliest nobody is woken.
  const CAMSchedule::OneShot ahead = schedule_.AddOneShotUnlessEarliest(199, a_);
  const CAMSchedule::OneShot tie = schedule_.AddOneShotUnlessEarliest(200, b_);
  const CAMSchedule::OneShot behind = schedule_.AddOneShotUnlessEarliest(250, c_);
  EXPECT_FALSE(ahead.stored);
  EXPECT_TRUE(tie.stored);
  EXPECT_TRUE(behind.stored);
  EXPECT_EQ(ahead.cookie, pending + 1);
  EXPECT_EQ(tie.cookie, pending + 2);
  EXPECT_EQ(behind.cookie, pending + 3);
  EXPECT_FALSE(Signalled(wake_));
  EXPECT_EQ(schedule_.PendingCount(), 3u);
  EXPECT_EQ(schedule_.Advise(200), 250);
  EXPECT_FALSE(Signalled(a_));
  EXPECT_TRUE(Signalled(b_));
  EXPECT_EQ(Releases(), 1);
  EXPECT_EQ(schedule_.Unadvise(behind.cookie), S_OK);

  const CAMSchedule::OneShot never = schedule_.AddOneShotUnlessEarliest(kNone, a_);
  EXPECT_EQ(never.cookie, 0u);
  EXPECT_FALSE(never.stored);
}

TEST_F(ScheduleTest, AdviseFiresWhatIsDueOnceAndReturnsTheNextTime) {
  const DWORD_PTR first = schedule_.AddAdvisePacket(100, 0, a_, FALSE);
  const DWORD_PTR second = schedule_.AddAdvisePacket(200, 0, b_, FALSE);
  const DWORD_PTR tie = schedule_.AddAdvisePacket(200, 0, c_, FALSE);
  const DWORD_PTR periodic = schedule_.AddAdvisePacket(150, 100, sem_, TRUE);
  EXPECT_EQ(schedule_.Advise(99), 100);  // nothing due yet
  EXPECT_FALSE(Signalled(a_));

  EXPECT_EQ(schedule_.Advise(100), 150);  // due exactly at its time
  EXPECT_TRUE(Signalled(a_));
  EXPECT_EQ(Releases(), 0);

  EXPECT_EQ(schedule_.Advise(150), 200);  // the semaphore, moved on to 250
  EXPECT_EQ(Releases(), 1);

  // Far ahead: both one-shots at 200 fire; the periodic one fires once and moves on by one
  // period, even though its next time is still behind 1000.
  EXPECT_EQ(schedule_.Advise(1000), 350);
  EXPECT_TRUE(Signalled(b_));
  EXPECT_TRUE(Signalled(c_));
  EXPECT_EQ(Releases(), 1);
  EXPECT_EQ(schedule_.PendingCount(), 1u);

  // Fired one-shots are gone; the periodic one stays until it is cancelled.
  for (DWORD_PTR cookie : {first, second, tie}) EXPECT_EQ(schedule_.Unadvise(cookie), S_FALSE);
  EXPECT_EQ(schedule_.Unadvise(periodic), S_OK);
  EXPECT_EQ(schedule_.Unadvise(periodic), S_FALSE);
  EXPECT_EQ(schedule_.GetNextAdviseTime(), kNone);
}

TEST_F(ScheduleTest, CookiesAreNonzeroAndDistinctUnknownOnesAreRefused) {
  const DWORD_PTR a = schedule_.AddAdvisePacket(10, 0, a_, FALSE);
  const DWORD_PTR b = schedule_.AddAdvisePacket(10, 0, b_, FALSE);
  EXPECT_NE(a, 0u);
  EXPECT_NE(b, 0u);
  EXPECT_NE(a, b);
  EXPECT_EQ(schedule_.Unadvise(0), S_FALSE);
  EXPECT_EQ(schedule_.Unadvise(a + b + 1000), S_FALSE);
  EXPECT_EQ(schedule_.Unadvise(a), S_OK);
  EXPECT_EQ(schedule_.Advise(10), kNone);  // only b was left to fire
  EXPECT_FALSE(Signalled(a_));
  EXPECT_TRUE(Signalled(b_));
}

TEST_F(ScheduleTest, RefusesWhatCouldNeverFireOrWouldFireForEver) {
  EXPECT_EQ(schedule_.AddAdvisePacket(kNone, 0, a_, FALSE), 0u);
  EXPECT_EQ(schedule_.AddAdvisePacket(100, 0, sem_, TRUE), 0u);
  EXPECT_EQ(schedule_.AddAdvisePacket(100, -5, sem_, TRUE), 0u);
  EXPECT_EQ(schedule_.PendingCount(), 0u);
  EXPECT_FALSE(Signalled(wake_));
}

TEST_F(ScheduleTest, PeriodicAdviseWhoseNextTimeWouldOverflowEnds) {
  schedule_.AddAdvisePacket(kNone - 10, 100, sem_, TRUE);
  EXPECT_EQ(schedule_.Advise(kNone - 1), kNone);
  EXPECT_EQ(Releases(), 1);
  EXPECT_EQ(schedule_.PendingCount(), 0u);
}

}  // namespace
