// CaptureClock: what the capture front end needs of the filter's reference clock, and the state
// the two share.
//
// The clock (filter/slaved_clock.h) implements this; hosts that run the front end without a
// filter, and the front end's own tests, use StandaloneCaptureClock.
//
// Shared state. The capture flag and the VideoClockBlock are written by the capture control and
// read by the clock, under the clock lock, at every update of its time; the intake reads the flag
// for each buffer without a lock, and the host writes videoTime through the address that command
// 2 hands out, at any moment. Both live in the clock object, which is built before the front end
// and outlives it, so neither the clock's reads nor the address the host holds can outlast them.
#ifndef QUILLFEN_CAPTURE_CAPTURE_CLOCK_H_
#define QUILLFEN_CAPTURE_CAPTURE_CLOCK_H_

#include <atomic>
#include <cstdint>

#include "platform/platform.h"

namespace quillfen {

// The block through which the host passes its video time to the clock. Its layout is shared
// with the host: two signed 64-bit values in 100-ns units, in this order. Each is read and
// written as one indivisible 64-bit value.
struct VideoClockBlock {
  std::atomic<std::int64_t> videoTime{0};      // written by the host at any moment
  std::atomic<std::int64_t> lastVideoTime{0};  // the videoTime the clock consumed last
};
static_assert(sizeof(VideoClockBlock) == 16, "the host writes into this block by offset");
static_assert(std::atomic<std::int64_t>::is_always_lock_free, "64-bit reads must not tear");

struct CaptureClockState {
  // 1 while a capture runs, else 0. Raised with release order once the capture's file and intake
  // state are ready, so a thread that reads 1 with acquire order sees them prepared.
  std::atomic<LONG> captureFlag{0};
  VideoClockBlock videoClock;
};
static_assert(std::atomic<LONG>::is_always_lock_free, "the intake reads the flag without a lock");

// How far a capture start moves the clock's private time back: 10 s in 100-ns units.
constexpr REFERENCE_TIME kCaptureStartClockShift = 100000000;

class CaptureClock {
 public:
  // The state shared with the capture; the same object for the clock's whole life.
  virtual CaptureClockState& captureState() = 0;

  // A capture start's share of the clock, done as one step under the clock lock, so that no
  // update of the clock sees part of it: raises the capture flag, sets both fields of the
  // VideoClockBlock to 0 and moves the private time back by kCaptureStartClockShift.
  virtual void BeginCapture() = 0;

 protected:
  ~CaptureClock() = default;
};

}  // namespace quillfen

#endif  // QUILLFEN_CAPTURE_CAPTURE_CLOCK_H_
