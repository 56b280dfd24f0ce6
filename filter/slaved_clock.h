// SlavedClock: the filter's reference clock state and its IReferenceClock operations.
//
// The clock keeps a private time in 100-ns units. Outside a capture it is to follow the
// millisecond timer; during a capture only the movement of the host's video time. It is the
// capture front end's CaptureClock: it holds the capture flag and the VideoClockBlock the two
// share, and a capture start's BeginCapture takes the clock lock, raises the capture flag,
// clears the VideoClockBlock and moves the private time back 10 s.
//
// Not built yet: the advancing of the private time, the advise schedule and its thread. Until
// then GetTime, AdviseTime, AdvisePeriodic and Unadvise answer E_NOTIMPL (see slaved_clock.cc);
// the fields below are laid out for them.
#ifndef QUILLFEN_FILTER_SLAVED_CLOCK_H_
#define QUILLFEN_FILTER_SLAVED_CLOCK_H_

#include "capture/capture_clock.h"
#include "platform/platform.h"

class CAMSchedule;

namespace quillfen {

class SlavedClock final : public CaptureClock {
 public:
  // Initialises the clock lock, with no advise thread and no schedule; the private time starts
  // at the timer's reading, which is also the last tick.
  SlavedClock();
  ~SlavedClock();
  SlavedClock(const SlavedClock&) = delete;
  SlavedClock& operator=(const SlavedClock&) = delete;

  // CaptureClock.
  CaptureClockState& captureState() override { return captureState_; }
  void BeginCapture() override;

  // The private time as it stands, read under the clock lock.
  REFERENCE_TIME PrivateTime();

  // IReferenceClock, as the filter's interface forwards it.
  HRESULT GetTime(REFERENCE_TIME* pTime);
  HRESULT AdviseTime(REFERENCE_TIME baseTime, REFERENCE_TIME streamTime, HEVENT hEvent,
                     DWORD_PTR* pdwAdviseCookie);
  HRESULT AdvisePeriodic(REFERENCE_TIME startTime, REFERENCE_TIME periodTime, HSEMAPHORE hSemaphore,
                         DWORD_PTR* pdwAdviseCookie);
  HRESULT Unadvise(DWORD_PTR dwAdviseCookie);

 private:
  CRITICAL_SECTION clockLock_;        // guards the times below; re-entrant
  volatile LONG threadExitFlag_ = 0;  // 1 ends the advise thread
  HANDLE adviseThread_ = nullptr;     // owned; none until created
  CAMSchedule* schedule_ = nullptr;   // owned; the pending advises
  CaptureClockState captureState_;
  REFERENCE_TIME privateTime_ = 0;
  REFERENCE_TIME lastReturnedTime_ = 0;  // the largest time GetTime handed out
  UINT timerPeriod_ = 0;                 // ms asked of timeBeginPeriod; 0: none asked
  DWORD lastTick_ = 0;                   // timeGetTime at the last private-time update
};

}  // namespace quillfen

#endif  // QUILLFEN_FILTER_SLAVED_CLOCK_H_
