// The filter's reference clock: its time outside and during a capture, its advises and their
// thread, and its set-up and end as part of the filter. Everything the timer decides is driven
// through the stand-in's tick source, so the times asserted are exact; real time only bounds
// how long a test waits for something that must happen.
#include "filter/slaved_clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "common/log_time.h"
#include "dshow/object_count.h"
#include "filter_graph_fixture.h"
#include "tests/support/manual_ticks.h"
#include "tests/support/mpa_stream.h"

namespace quillfen {

namespace filter_test {
namespace {

constexpr REFERENCE_TIME kMs = 10000;  // one millisecond in 100-ns units
constexpr REFERENCE_TIME kSecond = 1000 * kMs;

using qf_test::ManualTicks;

// True once `handle` is signalled, taking the signal; gives up after `ms` of real time (the
// stand-in's own timed waits follow the test's ticks, so they cannot bound this).
bool SignalledWithin(HANDLE handle, int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (WaitForSingleObject(handle, 0) != WAIT_OBJECT_0) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Waits (real time, generously) until the advise thread has begun wait number `n`.
bool WaitBegun(int n) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (ManualTicks::WaitsBegun() < n) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// A clock with its log in a scratch file, started at tick `start`.
class ClockTest : public ::testing::Test {
 protected:
  explicit ClockTest(DWORD start = 5000) : ticks_(start) {
    std::FILE* stream = std::fopen(logPath_.c_str(), "w");
    std::setvbuf(stream, nullptr, _IONBF, 0);
    log_.Attach(stream);
    EXPECT_EQ(clock_.Start(), S_OK);
  }

  std::string Log() const { return ReadFile(logPath_); }
  // The log without the advise thread's "<->" marks, which may land inside another message
  // (between "#AdviseTime:" and the cookie's line, say).
  std::string LogWithoutFirings() const {
    std::string log = Log();
    for (std::size_t at = log.find("<->"); at != std::string::npos; at = log.find("<->", at)) {
      log.erase(at, 3);
    }
    return log;
  }
  VideoClockBlock& video() { return clock_.captureState().videoClock; }

  // GetTime's answer and time together.
  struct Answer {
    HRESULT hr;
    REFERENCE_TIME time;
  };
  Answer Time() {
    Answer a{E_UNEXPECTED, -1};
    a.hr = clock_.GetTime(&a.time);
    return a;
  }

  ManualTicks ticks_;
  ScratchDir dir_;
  std::string logPath_ = dir_.File("clock.log");
  DiagnosticLog log_;
  SlavedClock clock_{log_};
};

TEST_F(ClockTest, FreeRunningTimeFollowsTheMillisecondTimer) {
  const Answer first = Time();
  EXPECT_EQ(first.hr, S_OK);
  EXPECT_EQ(first.time, 5000 * kMs);
  // Within the same millisecond: the same time, with S_FALSE.
  const Answer same = Time();
  EXPECT_EQ(same.hr, S_FALSE);
  EXPECT_EQ(same.time, first.time);
  ticks_.Advance(3);
  const Answer later = Time();
  EXPECT_EQ(later.hr, S_OK);
  EXPECT_EQ(later.time, first.time + 3 * kMs);
  EXPECT_EQ(clock_.GetTime(nullptr), E_POINTER);
  EXPECT_EQ(Log(), "");  // nothing to say outside a capture
}

class ClockAcrossTheWrap : public ClockTest {
 protected:
  ClockAcrossTheWrap() : ClockTest(0xFFFFFFFEu) {}
};

TEST_F(ClockAcrossTheWrap, KeepsIncreasingWithoutAJump) {
  const REFERENCE_TIME before = Time().time;
  ticks_.Advance(5);  // 0xFFFFFFFE -> 3
  EXPECT_EQ(ManualTicks::Now(), 3u);
  const Answer after = Time();
  EXPECT_EQ(after.hr, S_OK);
  EXPECT_EQ(after.time, before + 5 * kMs);
}

TEST_F(ClockTest, CaptureStartStepsBackAndGetTimeHoldsUntilVideoTimeCatchesUp) {
  const REFERENCE_TIME handedOut = Time().time;
  ASSERT_EQ(clock_.GetPrivateTime(), handedOut);
  clock_.BeginCapture();
  EXPECT_EQ(clock_.captureState().captureFlag.load(), 1);

  // No video time yet: the private time stands 10 s back, whatever the timer does, and
  // GetTime answers what it handed out before, with S_FALSE.
  for (int i = 0; i < 3; ++i) {
    ticks_.Advance(250);
    EXPECT_EQ(clock_.GetPrivateTime(), handedOut - 10 * kSecond);
    const Answer held = Time();
    EXPECT_EQ(held.hr, S_FALSE);
    EXPECT_EQ(held.time, handedOut);
  }

  // The first video time is added whole; equal to what was handed out is still S_FALSE.
  video().videoTime.store(10 * kSecond);
  EXPECT_EQ(Time().hr, S_FALSE);
  EXPECT_EQ(video().lastVideoTime.load(), 10 * kSecond);
  video().videoTime.store(10 * kSecond + 7);
  const Answer moved = Time();
  EXPECT_EQ(moved.hr, S_OK);
  EXPECT_EQ(moved.time, handedOut + 7);

  // A video time that steps back takes the private time back by as much; GetTime holds.
  video().videoTime.store(9 * kSecond);
  const Answer back = Time();
  EXPECT_EQ(back.hr, S_FALSE);
  EXPECT_EQ(back.time, handedOut + 7);
  EXPECT_EQ(clock_.GetPrivateTime(), handedOut - kSecond);
  video().videoTime.store(10 * kSecond + 8);
  const Answer caughtUp = Time();
  EXPECT_EQ(caughtUp.hr, S_OK);
  EXPECT_EQ(caughtUp.time, handedOut + 8);

  // Each update during the capture logs the new private time in seconds.
  char line[64];
  std::snprintf(line, sizeof line, " -= Returned time:%f =-\n", LogSeconds(handedOut + 8));
  const std::string log = Log();
  EXPECT_NE(log.find(line), std::string::npos);
  EXPECT_EQ(log.find(" -= Returned time:"), 0u);

  // After the capture the timer takes over, adding only the milliseconds since the last
  // update.
  clock_.captureState().captureFlag.store(0);
  ticks_.Advance(4);
  EXPECT_EQ(clock_.GetPrivateTime(), handedOut + 8 + 4 * kMs);
}

TEST_F(ClockTest, VideoTimeWrittenMeanwhileIsNeverTorn) {
  // Two values one apart whose halves differ: a read of half of each gives 0 or
  // 0x1FFFFFFFF, and the private time then lands where neither value puts it.
  constexpr std::int64_t kLow = 0x00000000FFFFFFFFll;
  constexpr std::int64_t kHigh = 0x0000000100000000ll;
  clock_.BeginCapture();
  const REFERENCE_TIME base = clock_.GetPrivateTime();
  video().videoTime.store(kLow);
  std::atomic<bool> stop{false};
  std::thread host([&] {
    for (std::int64_t i = 0; !stop.load(); ++i) video().videoTime.store(i % 2 == 0 ? kHigh : kLow);
  });
  int torn = 0;
  for (int i = 0; i < 200000; ++i) {
    const REFERENCE_TIME consumed = clock_.GetPrivateTime() - base;
    if (consumed != kLow && consumed != kHigh) ++torn;
  }
  stop.store(true);
  host.join();
  EXPECT_EQ(torn, 0);
}

struct BadAdvise {
  const char* name;
  bool periodic;
  REFERENCE_TIME first;   // base time, or start time
  REFERENCE_TIME second;  // stream time, or period
};

class ClockRefusesAdvise : public ClockTest, public ::testing::WithParamInterface<BadAdvise> {};

TEST_P(ClockRefusesAdvise, WithInvalidArgAndAnErrorLine) {
  const BadAdvise& c = GetParam();
  DWORD_PTR cookie = 99;
  HANDLE handle = c.periodic ? CreateSemaphore(nullptr, 0, 10, nullptr)
                             : CreateEvent(nullptr, FALSE, FALSE, nullptr);
  const HRESULT hr =
      c.periodic
          ? clock_.AdvisePeriodic(c.first, c.second, reinterpret_cast<HSEMAPHORE>(handle), &cookie)
          : clock_.AdviseTime(c.first, c.second, reinterpret_cast<HEVENT>(handle), &cookie);
  EXPECT_EQ(hr, E_INVALIDARG);
  EXPECT_EQ(cookie, 0u);
  EXPECT_EQ(Log(), c.periodic ? "#AdvisePeriodic:Error\n" : "#AdviseTime:Error\n");
  EXPECT_FALSE(SignalledWithin(handle, 20));
  CloseHandle(handle);
}

constexpr REFERENCE_TIME kMax = 0x7FFFFFFFFFFFFFFF;
INSTANTIATE_TEST_SUITE_P(Cases, ClockRefusesAdvise,
                         ::testing::Values(BadAdvise{"TimeZero", false, 0, 0},
                                           BadAdvise{"TimeNegative", false, 5 * kSecond,
                                                     -6 * kSecond},
                                           BadAdvise{"TimeNever", false, kMax - 1, 1},
                                           BadAdvise{"PeriodZero", true, kSecond, 0},
                                           BadAdvise{"PeriodNegative", true, kSecond, -1},
                                           BadAdvise{"StartZero", true, 0, kSecond},
                                           BadAdvise{"StartNever", true, kMax, kSecond}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(ClockTest, NullCookiePointerIsRefusedWithoutALogLine) {
  EXPECT_EQ(clock_.AdviseTime(kSecond, 0, 0, nullptr), E_POINTER);
  EXPECT_EQ(clock_.AdvisePeriodic(kSecond, kSecond, 0, nullptr), E_POINTER);
  EXPECT_EQ(Log(), "");
}

TEST_F(ClockTest, OneShotAdviseIsSignalledBeforeAdviseTimeReturnsWhateverItsTime) {
  HANDLE event = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  DWORD_PTR cookie = 0;
  // An hour ahead of the clock, and the timer never moves: with nothing else pending it fires
  // all the same, on this thread.
  ASSERT_EQ(
      clock_.AdviseTime(2 * kSecond, 3600 * kSecond, reinterpret_cast<HEVENT>(event), &cookie),
      S_OK);
  EXPECT_NE(cookie, 0u);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
  // Fired, so no longer pending; one never issued is unknown too.
  EXPECT_EQ(clock_.Unadvise(cookie), S_FALSE);
  EXPECT_EQ(clock_.Unadvise(cookie + 1000), S_FALSE);
  char expected[192];
  std::snprintf(expected, sizeof expected,
                "#AdviseTime:cookie:%d baseTime:%f streamTime:%f refTime%f\n<->"
                "#Unadvise:%d\n#Unadvise:%d\n",
                static_cast<int>(cookie), LogSeconds(2 * kSecond), LogSeconds(3600 * kSecond),
                LogSeconds(3602 * kSecond), static_cast<int>(cookie),
                static_cast<int>(cookie + 1000));
  EXPECT_EQ(Log(), expected);
  // The next advise gets the next cookie, as if this one had been stored and fired.
  HANDLE next = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  DWORD_PTR nextCookie = 0;
  ASSERT_EQ(clock_.AdviseTime(kSecond, 0, reinterpret_cast<HEVENT>(next), &nextCookie), S_OK);
  EXPECT_EQ(nextCookie, cookie + 1);
  EXPECT_EQ(WaitForSingleObject(next, 0), WAIT_OBJECT_0);
  CloseHandle(next);
  CloseHandle(event);
}

TEST_F(ClockTest, OneShotBehindAPendingAdviseGoesThroughTheThreadOneAheadLeavesItsWaitAlone) {
  HANDLE semaphore = CreateSemaphore(nullptr, 0, 1000, nullptr);
  HANDLE ahead = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  HANDLE behind = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  const int waitsBefore = ManualTicks::WaitsBegun();
  DWORD_PTR periodic = 0;
  ASSERT_EQ(clock_.AdvisePeriodic(10 * kSecond, kSecond, reinterpret_cast<HSEMAPHORE>(semaphore),
                                  &periodic),
            S_OK);
  ASSERT_TRUE(SignalledWithin(semaphore, 10000));
  ASSERT_TRUE(WaitBegun(waitsBefore + 1));  // 1001 ms, for the periodic advise's 11 s
  ASSERT_EQ(ManualTicks::LastWait(), 1001u);

  // Ahead of 11 s: fired by AdviseTime.
  DWORD_PTR aheadCookie = 0;
  ASSERT_EQ(
      clock_.AdviseTime(10 * kSecond, 500 * kMs, reinterpret_cast<HEVENT>(ahead), &aheadCookie),
      S_OK);
  EXPECT_EQ(WaitForSingleObject(ahead, 0), WAIT_OBJECT_0);
  EXPECT_EQ(clock_.Unadvise(aheadCookie), S_FALSE);
  // At 11 s and behind it: pending, for the thread.
  DWORD_PTR tieCookie = 0;
  DWORD_PTR behindCookie = 0;
  ASSERT_EQ(clock_.AdviseTime(11 * kSecond, 0, reinterpret_cast<HEVENT>(ahead), &tieCookie), S_OK);
  ASSERT_EQ(
      clock_.AdviseTime(11 * kSecond, 200 * kMs, reinterpret_cast<HEVENT>(behind), &behindCookie),
      S_OK);
  EXPECT_EQ(WaitForSingleObject(ahead, 0), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(behind, 0), WAIT_TIMEOUT);
  EXPECT_NE(tieCookie, behindCookie);

  // The thread was not woken: still in its first wait, it releases the semaphore a period plus
  // 1 ms after the first release (not re-timed from the advise fired above), and with it the
  // advise that ties with it.
  ticks_.Advance(1000);
  EXPECT_FALSE(SignalledWithin(semaphore, 30));
  EXPECT_EQ(ManualTicks::WaitsBegun(), waitsBefore + 1);
  ticks_.Advance(1);
  EXPECT_TRUE(SignalledWithin(semaphore, 10000));
  EXPECT_TRUE(SignalledWithin(ahead, 10000));
  // Then the one behind: 11.2 s less the 11 s just reached, plus 1 ms.
  ASSERT_TRUE(WaitBegun(waitsBefore + 2));
  EXPECT_EQ(ManualTicks::LastWait(), 201u);
  EXPECT_FALSE(SignalledWithin(behind, 0));
  ticks_.Advance(201);
  EXPECT_TRUE(SignalledWithin(behind, 10000));
  EXPECT_EQ(clock_.Unadvise(behindCookie), S_FALSE);
  EXPECT_EQ(clock_.Unadvise(periodic), S_OK);
  // One firing mark for the advise fired here and one per wake-up of the thread.
  ASSERT_TRUE(WaitBegun(waitsBefore + 3));
  std::size_t marks = 0;
  const std::string log = Log();
  for (std::size_t at = log.find("<->"); at != std::string::npos; at = log.find("<->", at + 1)) {
    ++marks;
  }
  EXPECT_EQ(marks, 4u);
  for (HANDLE h : {semaphore, ahead, behind}) CloseHandle(h);
}

TEST_F(ClockTest, PeriodicAdviseFiresAtOnceThenEveryPeriodPlusOneMillisecond) {
  HANDLE semaphore = CreateSemaphore(nullptr, 0, 1000, nullptr);
  DWORD_PTR cookie = 0;
  const int waitsBefore = ManualTicks::WaitsBegun();
  ASSERT_EQ(
      clock_.AdvisePeriodic(kSecond, kSecond, reinterpret_cast<HSEMAPHORE>(semaphore), &cookie),
      S_OK);
  EXPECT_NE(cookie, 0u);
  char expected[96];
  std::snprintf(expected, sizeof expected, "#AdvisePeriodic:cookie:%d StartTime:%f PeriodTime:%f\n",
                static_cast<int>(cookie), LogSeconds(kSecond), LogSeconds(kSecond));
  EXPECT_EQ(LogWithoutFirings().substr(0, std::string(expected).size()), expected);

  EXPECT_TRUE(SignalledWithin(semaphore, 10000));  // at once
  for (int period = 1; period <= 3; ++period) {
    ASSERT_TRUE(WaitBegun(waitsBefore + period));
    EXPECT_EQ(ManualTicks::LastWait(), 1001u);
    ticks_.Advance(1000);
    EXPECT_FALSE(SignalledWithin(semaphore, 30)) << "a millisecond early in period " << period;
    ticks_.Advance(1);
    EXPECT_TRUE(SignalledWithin(semaphore, 10000)) << "period " << period;
    EXPECT_FALSE(SignalledWithin(semaphore, 0)) << "released once only in period " << period;
  }

  EXPECT_EQ(clock_.Unadvise(cookie), S_OK);
  EXPECT_EQ(clock_.Unadvise(cookie), S_FALSE);
  ASSERT_TRUE(WaitBegun(waitsBefore + 4));
  ticks_.Advance(1001);
  EXPECT_FALSE(SignalledWithin(semaphore, 50));
  CloseHandle(semaphore);
}

TEST_F(ClockTest, AdviseThreadRunsAtTimeCriticalPriority) {
  ASSERT_NE(clock_.adviseThread(), nullptr);
  EXPECT_EQ(GetThreadPriority(clock_.adviseThread()), THREAD_PRIORITY_TIME_CRITICAL);
}

// --- The clock as part of the filter ---------------------------------------------------------

bool RefuseEvents(KernelObjectKind kind) { return kind != KernelObjectKind::kEvent; }
bool RefuseThreads(KernelObjectKind kind) { return kind != KernelObjectKind::kThread; }
MMRESULT NoTimerCaps(TIMECAPS*) { return TIMERR_NOCANDO; }
MMRESULT FiveMillisecondCaps(TIMECAPS* caps) {
  caps->wPeriodMin = 5;
  caps->wPeriodMax = 100;
  return TIMERR_NOERROR;
}

struct SetUpCase {
  const char* name;
  CreationGate gate;
  TimerCapsSource caps;
  HRESULT result;
  UINT period;  // the timer period held while the filter lives; 0: none
};

class ClockSetUp : public ::testing::TestWithParam<SetUpCase> {};

TEST_P(ClockSetUp, ResultReachesCreateInstanceAndNothingIsLeftBehind) {
  const SetUpCase& c = GetParam();
  const long events = LiveKernelObjects(KernelObjectKind::kEvent);
  const LONG objects = CModuleCounts::ObjectsActive();
  const UINT periods = OpenTimerPeriods(c.period);
  SetTimerCapsSource(c.caps);
  SetCreationGate(c.gate);
  HRESULT hr = S_OK;
  CUnknown* object = CMpaCaptureFilter::CreateInstance(nullptr, &hr);
  SetCreationGate(nullptr);
  SetTimerCapsSource(nullptr);
  EXPECT_EQ(hr, c.result);
  ASSERT_NE(object, nullptr);  // returned for the factory to destroy
  auto* filter = static_cast<CMpaCaptureFilter*>(object);
  EXPECT_EQ(filter->Clock().adviseThread() != nullptr, c.result == S_OK);
  if (c.period != 0) {
    EXPECT_EQ(OpenTimerPeriods(c.period), periods + 1);
  }
  // A clock without a schedule stores no advise.
  DWORD_PTR cookie = 1;
  HANDLE event = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  EXPECT_EQ(filter->AdviseTime(kSecond, 0, reinterpret_cast<HEVENT>(event), &cookie),
            c.result == S_OK ? S_OK : E_OUTOFMEMORY);
  EXPECT_EQ(cookie != 0, c.result == S_OK);
  // With nothing else pending, the advise is fired before AdviseTime returns.
  if (c.result == S_OK) {
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
  }
  CloseHandle(event);

  object->NonDelegatingUnknown()->AddRef();
  object->NonDelegatingUnknown()->Release();
  EXPECT_EQ(LiveKernelObjects(KernelObjectKind::kEvent), events);
  EXPECT_EQ(CModuleCounts::ObjectsActive(), objects);
  EXPECT_EQ(OpenTimerPeriods(c.period), periods);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ClockSetUp,
    ::testing::Values(SetUpCase{"Started", nullptr, nullptr, S_OK, 1},
                      SetUpCase{"FinestPeriodOfTheTimer", nullptr, &FiveMillisecondCaps, S_OK, 5},
                      SetUpCase{"TimerCannotSayOneMillisecond", nullptr, &NoTimerCaps, S_OK, 1},
                      SetUpCase{"NoSchedule", &RefuseEvents, nullptr, E_OUTOFMEMORY, 0},
                      SetUpCase{"NoAdviseThread", &RefuseThreads, &FiveMillisecondCaps, E_FAIL, 5}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(FilterClock, ReachedThroughIReferenceClock) {
  FilterRef filter;
  IReferenceClock* clock = filter.Query<IReferenceClock>(IID_IReferenceClock);
  REFERENCE_TIME first = 0;
  EXPECT_EQ(clock->GetTime(&first), S_OK);
  EXPECT_GT(first, 0);
  REFERENCE_TIME second = 0;
  EXPECT_TRUE(SUCCEEDED(clock->GetTime(&second)));
  EXPECT_GE(second, first);
  EXPECT_GE(filter->GetPrivateTime(), second);
  HANDLE event = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  DWORD_PTR cookie = 0;
  EXPECT_EQ(clock->AdviseTime(0, 0, reinterpret_cast<HEVENT>(event), &cookie), E_INVALIDARG);
  EXPECT_EQ(clock->AdviseTime(first, kSecond, reinterpret_cast<HEVENT>(event), &cookie), S_OK);
  EXPECT_TRUE(SignalledWithin(event, 10000));
  EXPECT_EQ(clock->AdvisePeriodic(first, 0, 0, &cookie), E_INVALIDARG);
  EXPECT_EQ(clock->Unadvise(cookie), S_FALSE);
  CloseHandle(event);
  clock->Release();
}

TEST(FilterClock, CaptureStartMovesTheFiltersClock) {
  // Command 1 through the control channel reaches the same clock the graph reads.
  ManualTicks ticks(100000);
  ScratchDir dir;
  std::vector<char> path = PathBuffer(dir.File("moved.mp2"));
  FilterRef filter([](DWORD) {});
  IReferenceClock* clock = filter.Query<IReferenceClock>(IID_IReferenceClock);
  REFERENCE_TIME before = 0;
  ASSERT_EQ(clock->GetTime(&before), S_OK);
  VideoClockBlock* block = nullptr;
  EXPECT_EQ(filter.Command(ControlCommand::kSetBitrate, reinterpret_cast<LONG_PTR>(&block), 11),
            S_OK);
  ASSERT_NE(block, nullptr);
  block->videoTime.store(123456);  // cleared by the start
  ASSERT_EQ(filter.Command(ControlCommand::kStartOrStop, reinterpret_cast<LONG_PTR>(path.data())),
            S_OK);
  ASSERT_EQ(filter->FrontEnd().captureFlag(), 1);
  EXPECT_EQ(block->videoTime.load(), 0);
  EXPECT_EQ(filter->GetPrivateTime(), before - 10 * kSecond);
  REFERENCE_TIME held = 0;
  EXPECT_EQ(clock->GetTime(&held), S_FALSE);
  EXPECT_EQ(held, before);
  block->videoTime.store(10 * kSecond + kMs);  // the host's video moves on
  REFERENCE_TIME after = 0;
  EXPECT_EQ(clock->GetTime(&after), S_OK);
  EXPECT_EQ(after, before + kMs);
  EXPECT_EQ(filter.Command(ControlCommand::kStartOrStop, 0), S_OK);  // stop
  clock->Release();
}

TEST(FilterClock, GraphWithTheFilterAsItsClockRunsAndCaptures) {
  ScratchDir dir;
  std::vector<char> path = PathBuffer(dir.File("synced.mp2"));
  const std::vector<BYTE> audio = StereoTone(48000);  // one second
  const LONG objectsBefore = CModuleCounts::ObjectsActive();
  {
    FilterGraph graph(SourceConfig(audio), true, "", {}, [](DWORD) {});
    IReferenceClock* clock = graph.filter().Query<IReferenceClock>(IID_IReferenceClock);
    ASSERT_EQ(graph.driver().SetSyncSource(clock), S_OK);
    IReferenceClock* given = nullptr;
    ASSERT_EQ(graph.filter().base()->GetSyncSource(&given), S_OK);
    EXPECT_EQ(given, clock);
    if (given != nullptr) given->Release();

    VideoClockBlock* block = nullptr;
    EXPECT_EQ(
        graph.filter().Command(ControlCommand::kSetBitrate, reinterpret_cast<LONG_PTR>(&block), 11),
        S_OK);
    EXPECT_EQ(graph.filter().Command(ControlCommand::kStartOrStop,
                                     reinterpret_cast<LONG_PTR>(path.data())),
              S_OK);
    // While the graph runs, the host's video time drives the clock and a renderer-style
    // advise on the graph's clock comes back.
    std::atomic<bool> stop{false};
    std::thread host([&] {
      for (REFERENCE_TIME t = 0; !stop.load(); t += kMs) {
        block->videoTime.store(t);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
    HANDLE event = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    DWORD_PTR cookie = 0;
    REFERENCE_TIME now = 0;
    clock->GetTime(&now);
    EXPECT_EQ(clock->AdviseTime(now, 20 * kMs, reinterpret_cast<HEVENT>(event), &cookie), S_OK);
    graph.RunToEnd();
    EXPECT_TRUE(SignalledWithin(event, 10000));
    stop.store(true);
    host.join();
    EXPECT_EQ(graph.filter().Command(ControlCommand::kStartOrStop, 0), S_OK);
    CloseHandle(event);
    clock->Release();
  }
  EXPECT_EQ(CModuleCounts::ObjectsActive(), objectsBefore);
  // About a second of 44.1 kHz audio at 224 kbit/s: 38 whole frames.
  const std::string file = ReadFile(dir.File("synced.mpa"));
  ASSERT_GE(file.size(), 4u);
  EXPECT_EQ(static_cast<unsigned char>(file[0]), 0xFF);
  EXPECT_EQ(static_cast<unsigned char>(file[1]) & 0xF0, 0xF0);
  EXPECT_GT(file.size(), 30u * 731u);
}

}  // namespace
}  // namespace filter_test

}  // namespace quillfen
