// RecordingSleeper: a stop's StopSleeper for tests. It adds up the waits it is asked for
// instead of spending them, so a test sees whether a stop waited without taking the time.
#ifndef QUILLFEN_TESTS_SUPPORT_RECORDING_SLEEPER_H_
#define QUILLFEN_TESTS_SUPPORT_RECORDING_SLEEPER_H_

#include <atomic>

#include "capture/stop_wait.h"

namespace quillfen {

namespace qf_test {

class RecordingSleeper {
 public:
  // The sleeper to hand out; it refers to this object, which must outlive its users.
  StopSleeper Sleeper() {
    return [this](DWORD milliseconds) {
      sleptMilliseconds_ += milliseconds;
      ++waits_;
    };
  }

  DWORD sleptMilliseconds() const { return sleptMilliseconds_.load(); }
  int waits() const { return waits_.load(); }

 private:
  std::atomic<DWORD> sleptMilliseconds_{0};
  std::atomic<int> waits_{0};
};

}  // namespace qf_test

}  // namespace quillfen

#endif  // QUILLFEN_TESTS_SUPPORT_RECORDING_SLEEPER_H_
