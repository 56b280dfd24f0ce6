#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <latch>
#include <thread>

#include "platform/platform.h"

namespace {

// A section initialised for the test and deleted after it.
class CriticalSectionTest : public ::testing::Test {
 protected:
  CriticalSectionTest() { InitializeCriticalSection(&section_); }
  ~CriticalSectionTest() override { DeleteCriticalSection(&section_); }

  CRITICAL_SECTION section_;
};

// Another thread that enters the section once, marks that it is inside, and leaves.
class Contender {
 public:
  explicit Contender(CRITICAL_SECTION* section) {
    std::future<void> running = started_.get_future();
    thread_ = std::thread([this, section] {
      started_.set_value();
      EnterCriticalSection(section);
      entered_.store(true);
      LeaveCriticalSection(section);
    });
    running.wait();
  }
  ~Contender() { thread_.join(); }

  // Whether the contender got in within `ms`; only ever a false "no" when the machine stalls
  // the contender for that long, never a false "yes".
  bool EntersWithin(int ms) const {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!entered_.load()) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

 private:
  std::promise<void> started_;
  std::atomic<bool> entered_{false};
  std::thread thread_;
};

// The owner enters three times: the section stays held until the third leave, and the thread
// waiting for it gets in only then.
TEST_F(CriticalSectionTest, OwnerReentersAndHoldsUntilTheLastLeave) {
  constexpr int kDepth = 3;
  for (int i = 0; i < kDepth; ++i) EnterCriticalSection(&section_);
  Contender other(&section_);
  for (int i = 1; i < kDepth; ++i) {
    LeaveCriticalSection(&section_);
    EXPECT_FALSE(other.EntersWithin(50)) << "got in with the owner " << kDepth - i << " deep";
  }
  LeaveCriticalSection(&section_);
  EXPECT_TRUE(other.EntersWithin(10000));
}

// Two threads, released together, contend for the section around a read, a yield and a write
// of one counter: with the section exclusive no increment is lost and neither thread ever finds
// the other inside.
TEST_F(CriticalSectionTest, ContendingThreadsAreInsideOneAtATime) {
  constexpr int kRounds = 20000;
  long counter = 0;
  std::atomic<int> inside{0};
  std::atomic<int> overlaps{0};
  std::latch start(2);
  auto work = [&] {
    start.arrive_and_wait();
    for (int i = 0; i < kRounds; ++i) {
      EnterCriticalSection(&section_);
      if (inside.fetch_add(1) != 0) overlaps.fetch_add(1);
      const long seen = counter;
      std::this_thread::yield();  // invite the other thread in
      counter = seen + 1;
      inside.fetch_sub(1);
      LeaveCriticalSection(&section_);
    }
  };
  std::thread a(work);
  std::thread b(work);
  a.join();
  b.join();
  EXPECT_EQ(overlaps.load(), 0);
  EXPECT_EQ(counter, 2L * kRounds);
}

}  // namespace
