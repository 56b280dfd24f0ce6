// StandaloneCaptureClock: the CaptureClock of a host that runs the capture front end directly,
// without the filter and its reference clock. Nothing reads its time; it keeps the private time
// only so that a capture start moves it as the filter's clock would.
#ifndef QUILLFEN_CAPTURE_STANDALONE_CAPTURE_CLOCK_H_
#define QUILLFEN_CAPTURE_STANDALONE_CAPTURE_CLOCK_H_

#include <mutex>

#include "capture/capture_clock.h"

namespace quillfen {

class StandaloneCaptureClock final : public CaptureClock {
 public:
  explicit StandaloneCaptureClock(REFERENCE_TIME privateTime = 0) : privateTime_(privateTime) {}

  CaptureClockState& captureState() override { return state_; }

  void BeginCapture() override {
    std::lock_guard<std::mutex> lock(lock_);
    state_.captureFlag.store(1, std::memory_order_release);
    state_.videoClock.videoTime.store(0);
    state_.videoClock.lastVideoTime.store(0);
    privateTime_ -= kCaptureStartClockShift;
  }

  REFERENCE_TIME privateTime() {
    std::lock_guard<std::mutex> lock(lock_);
    return privateTime_;
  }

 private:
  std::mutex lock_;
  CaptureClockState state_;
  REFERENCE_TIME privateTime_;
};

}  // namespace quillfen

#endif  // QUILLFEN_CAPTURE_STANDALONE_CAPTURE_CLOCK_H_
