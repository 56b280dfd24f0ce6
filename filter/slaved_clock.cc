#include "filter/slaved_clock.h"

namespace quillfen {

SlavedClock::SlavedClock() {
  InitializeCriticalSection(&clockLock_);
  lastTick_ = timeGetTime();
  privateTime_ = static_cast<REFERENCE_TIME>(lastTick_) * 10000;
}

SlavedClock::~SlavedClock() {
  // Nothing else is set up yet: no timer period, no advise thread, no schedule.
  DeleteCriticalSection(&clockLock_);
}

REFERENCE_TIME SlavedClock::PrivateTime() {
  EnterCriticalSection(&clockLock_);
  const REFERENCE_TIME time = privateTime_;
  LeaveCriticalSection(&clockLock_);
  return time;
}

void SlavedClock::BeginCapture() {
  EnterCriticalSection(&clockLock_);
  captureState_.captureFlag.store(1, std::memory_order_release);
  captureState_.videoClock.videoTime.store(0);
  captureState_.videoClock.lastVideoTime.store(0);
  privateTime_ -= kCaptureStartClockShift;
  LeaveCriticalSection(&clockLock_);
}

// The clock's interface is not implemented yet: every method answers E_NOTIMPL, writes no
// result and hands out no cookie.
HRESULT SlavedClock::GetTime(REFERENCE_TIME*) { return E_NOTIMPL; }

HRESULT SlavedClock::AdviseTime(REFERENCE_TIME, REFERENCE_TIME, HEVENT, DWORD_PTR*) {
  return E_NOTIMPL;
}

HRESULT SlavedClock::AdvisePeriodic(REFERENCE_TIME, REFERENCE_TIME, HSEMAPHORE, DWORD_PTR*) {
  return E_NOTIMPL;
}

HRESULT SlavedClock::Unadvise(DWORD_PTR) { return E_NOTIMPL; }

}  // namespace quillfen
