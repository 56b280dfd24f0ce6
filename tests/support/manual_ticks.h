// ManualTicks: the platform stand-in's millisecond timer in a test's hands for the object's
// scope, from a start tick of the test's choosing, and a record of the timed waits that begin
// meanwhile. Only the ticks move the timer, so times asserted against it are exact. The stand-in's
// hooks are process-wide: one ManualTicks at a time. Header-only, for the native suites; the
// test links the platform.
#ifndef QUILLFEN_TESTS_SUPPORT_MANUAL_TICKS_H_
#define QUILLFEN_TESTS_SUPPORT_MANUAL_TICKS_H_

#include <atomic>

#include "platform/platform.h"

namespace quillfen {

namespace qf_test {

class ManualTicks {
 public:
  explicit ManualTicks(DWORD start) {
    Shared().ticks.store(start);
    previous_ = SetTickSource(&Now);
    SetWaitObserver(&Observe);
  }
  ~ManualTicks() {
    SetWaitObserver(nullptr);
    SetTickSource(previous_);
  }
  ManualTicks(const ManualTicks&) = delete;
  ManualTicks& operator=(const ManualTicks&) = delete;

  // Moves the timer on; it wraps past 0xFFFFFFFF as the real one does.
  void Advance(DWORD milliseconds) { Shared().ticks.fetch_add(milliseconds); }

  // The timer's tick.
  static DWORD Now() { return Shared().ticks.load(); }
  // How many waits with a time-out have begun, on any thread, since the process started (each
  // once its start was read from the timer), and the time-out of the latest.
  static int WaitsBegun() { return Shared().waits.load(); }
  static DWORD LastWait() { return Shared().lastWait.load(); }

 private:
  struct State {
    std::atomic<DWORD> ticks{0};
    std::atomic<int> waits{0};
    std::atomic<DWORD> lastWait{0};
  };
  static State& Shared() {
    static State state;
    return state;
  }
  static void Observe(DWORD milliseconds) {
    Shared().lastWait.store(milliseconds);
    Shared().waits.fetch_add(1);
  }

  TickSource previous_ = nullptr;
};

}  // namespace qf_test

}  // namespace quillfen

#endif  // QUILLFEN_TESTS_SUPPORT_MANUAL_TICKS_H_
