// FakeCaptureClock: a CaptureClock for tests of the capture front end. It does what the
// filter's clock does at a capture start (raise the flag, clear the block, private time 10 s
// back) and counts the starts, so a test sees whether and when the front end asked for one.
#ifndef QUILLFEN_TESTS_SUPPORT_FAKE_CAPTURE_CLOCK_H_
#define QUILLFEN_TESTS_SUPPORT_FAKE_CAPTURE_CLOCK_H_

#include "capture/capture_clock.h"

namespace quillfen {

namespace qf_test {

class FakeCaptureClock final : public CaptureClock {
 public:
  explicit FakeCaptureClock(REFERENCE_TIME start = 0) : privateTime(start) {}

  CaptureClockState& captureState() override { return state; }

  void BeginCapture() override {
    ++beginCaptureCalls;
    state.captureFlag.store(1);
    state.videoClock.videoTime.store(0);
    state.videoClock.lastVideoTime.store(0);
    privateTime -= kCaptureStartClockShift;
  }

  CaptureClockState state;
  REFERENCE_TIME privateTime;
  int beginCaptureCalls = 0;
};

}  // namespace qf_test

}  // namespace quillfen

#endif  // QUILLFEN_TESTS_SUPPORT_FAKE_CAPTURE_CLOCK_H_
