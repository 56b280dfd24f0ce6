// Win32 events, semaphores and threads of the stand-in.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/platform.h"
#include "tests/support/manual_ticks.h"

namespace {

// Exercises events, semaphores and threads through the Win32 calls, reading an object's state with
// zero or very short waits: WAIT_TIMEOUT shows that it is not signalled. The thread tests pass a
// struct by pointer to a routine that blocks until the test lets it go on, and an atomic in the
// struct carries the outcome back. The last tests swap the creation gate and the tick source, and
// the gate has to be put back before other tests create objects.
TEST(Event, AutoResetReleasesOneWaitManualResetStaysSet) {
  HANDLE automatic = CreateEvent(nullptr, FALSE, TRUE, nullptr);
  HANDLE manual = CreateEvent(nullptr, TRUE, TRUE, nullptr);
  ASSERT_NE(automatic, nullptr);
  ASSERT_NE(manual, nullptr);
  EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_TIMEOUT);  // the wait reset it
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(ResetEvent(manual));
  EXPECT_EQ(WaitForSingleObject(manual, 1), WAIT_TIMEOUT);
  // The earlier waits left this event unset, so only this call lets the INFINITE wait below
  // return.
  EXPECT_TRUE(SetEvent(automatic));
  EXPECT_EQ(WaitForSingleObject(automatic, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(CreateEvent(nullptr, FALSE, FALSE, "named"), nullptr);
  EXPECT_EQ(WaitForSingleObject(nullptr, 0), WAIT_FAILED);
  EXPECT_TRUE(CloseHandle(automatic));
  EXPECT_TRUE(CloseHandle(manual));
  EXPECT_FALSE(CloseHandle(nullptr));
}

// The count starts at 1 of at most 2, rises to 2, and then falls to 0 over two waits. The third
// wait would succeed if the refused release had still added to the count.
TEST(Semaphore, CountsBetweenZeroAndItsMaximum) {
  HANDLE semaphore = CreateSemaphore(nullptr, 1, 2, nullptr);
  ASSERT_NE(semaphore, nullptr);
  LONG previous = -1;
  EXPECT_TRUE(ReleaseSemaphore(semaphore, 1, &previous));
  EXPECT_EQ(previous, 1);
  EXPECT_FALSE(ReleaseSemaphore(semaphore, 1, &previous));  // would pass the maximum
  EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_TIMEOUT);
  // A release of zero is refused, and so are an initial count above the maximum and a maximum of
  // zero.
  EXPECT_FALSE(ReleaseSemaphore(semaphore, 0, nullptr));
  EXPECT_EQ(CreateSemaphore(nullptr, 3, 2, nullptr), nullptr);
  EXPECT_EQ(CreateSemaphore(nullptr, 0, 0, nullptr), nullptr);
  CloseHandle(semaphore);
}

// Lives on the test's stack, so the test must not return while its thread can still touch it.
struct ThreadArgs {
  HANDLE go;
  std::atomic<int> ran{0};
};

// The increment is the routine's last use of `args`, so a test that has seen it may let the struct
// go.
DWORD WINAPI WaitThenCount(LPVOID parameter) {
  auto* args = static_cast<ThreadArgs*>(parameter);
  WaitForSingleObject(args->go, INFINITE);
  args->ran.fetch_add(1);
  return 0;
}

TEST(Thread, HandleIsSignalledWhenTheRoutineReturns) {
  ThreadArgs args;
  args.go = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  DWORD id = 0;
  HANDLE thread = CreateThread(nullptr, 0, &WaitThenCount, &args, 0, &id);
  ASSERT_NE(thread, nullptr);
  EXPECT_NE(id, 0u);
  // The routine is still blocked on `go`, so this times out however the threads are scheduled.
  EXPECT_EQ(WaitForSingleObject(thread, 1), WAIT_TIMEOUT);
  EXPECT_TRUE(SetThreadPriority(thread, THREAD_PRIORITY_TIME_CRITICAL));
  EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_TIME_CRITICAL);
  SetEvent(args.go);
  EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(args.ran.load(), 1);
  // An event handle is not a thread.
  EXPECT_FALSE(SetThreadPriority(args.go, THREAD_PRIORITY_NORMAL));
  CloseHandle(thread);
  CloseHandle(args.go);
}

TEST(Thread, HandleMayBeClosedWhileTheThreadRuns) {
  ThreadArgs args;
  args.go = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  HANDLE thread = CreateThread(nullptr, 0, &WaitThenCount, &args, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  // Closing gives up the handle but does not stop the thread. With nothing left to wait on, the
  // test polls `ran`, which also keeps `args` alive until the routine is done with it.
  EXPECT_TRUE(CloseHandle(thread));
  SetEvent(args.go);
  while (args.ran.load() == 0) Sleep(1);
  EXPECT_EQ(CreateThread(nullptr, 0, &WaitThenCount, &args, 4, nullptr), nullptr);
  CloseHandle(args.go);
}

}  // namespace

namespace {

// A gate answers true to let a creation go ahead, so events and semaphores still pass this one.
bool RefuseThreads(KernelObjectKind kind) { return kind != KernelObjectKind::kThread; }
bool RefuseEverything(KernelObjectKind) { return false; }

DWORD WINAPI ReturnAtOnce(LPVOID) { return 0; }

TEST(CreationGate, RefusedCreationsFailAndTheDefaultComesBack) {
  // Counts are compared with this starting value, not zero, because the process may hold other
  // events.
  const long events = LiveKernelObjects(KernelObjectKind::kEvent);
  SetCreationGate(&RefuseThreads);
  EXPECT_EQ(CreateThread(nullptr, 0, &ReturnAtOnce, nullptr, 0, nullptr), nullptr);
  HANDLE event = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  EXPECT_NE(event, nullptr);
  EXPECT_EQ(LiveKernelObjects(KernelObjectKind::kEvent), events + 1);
  CloseHandle(event);
  EXPECT_EQ(LiveKernelObjects(KernelObjectKind::kEvent), events);
  SetCreationGate(&RefuseEverything);
  EXPECT_EQ(CreateEvent(nullptr, FALSE, FALSE, nullptr), nullptr);
  EXPECT_EQ(CreateSemaphore(nullptr, 0, 1, nullptr), nullptr);
  EXPECT_EQ(LiveKernelObjects(KernelObjectKind::kEvent), events);
  // Setting a gate returns the one it replaces, and null brings back the default, which allows the
  // thread below.
  EXPECT_EQ(SetCreationGate(nullptr), &RefuseEverything);
  HANDLE thread = CreateThread(nullptr, 0, &ReturnAtOnce, nullptr, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
  CloseHandle(thread);
}

using quillfen::qf_test::ManualTicks;

// Differs from the results a wait can return here, so reading it means the wait has not ended.
constexpr DWORD kStillWaiting = 0x12345678;

struct TimedWait {
  HANDLE object;
  DWORD milliseconds;
  std::atomic<DWORD> result{kStillWaiting};
};

DWORD WINAPI WaitOnce(LPVOID parameter) {
  auto* wait = static_cast<TimedWait*>(parameter);
  wait->result.store(WaitForSingleObject(wait->object, wait->milliseconds));
  return 0;
}

TEST(TimedWait, TimeOutIsMeasuredOnTheTickSourceAcrossAWrap) {
  // Starts 16 ticks before the 32-bit counter wraps. Advancing by 999 leaves it at 983, yet the
  // elapsed time is still 999, one short of the timeout.
  ManualTicks ticks(0xFFFFFFF0u);
  HANDLE event = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  TimedWait wait{event, 1000};
  // Read before the thread exists, so the loop below can see its wait begin. Ticks advanced before
  // that would not count towards the timeout.
  const int begun = ManualTicks::WaitsBegun();
  HANDLE thread = CreateThread(nullptr, 0, &WaitOnce, &wait, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  while (ManualTicks::WaitsBegun() == begun) std::this_thread::yield();
  EXPECT_EQ(ManualTicks::LastWait(), 1000u);

  ticks.Advance(999);  // the counter wraps on the way
  // Real time passes too; only the ticks count.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(wait.result.load(), kStillWaiting);
  // Brings the elapsed time to exactly 1000: the wait ends on reaching its limit, not after
  // passing it.
  ticks.Advance(1);
  EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(wait.result.load(), WAIT_TIMEOUT);

  CloseHandle(thread);
  CloseHandle(event);
}

}  // namespace
