// SlavedClock: the filter's reference clock, slaved to the host's video time during a capture.
//
// Time. The clock keeps a private time in 100-ns units. Outside a capture it follows the
// millisecond timer (timeGetTime, scaled by 10000; a wrap of the 32-bit counter is absorbed).
// During a capture it moves only by what the host's video time has moved since the clock last
// looked: privateTime += videoTime - lastVideoTime, and lastVideoTime = videoTime. The capture
// start (BeginCapture, the front end's CaptureClock) clears the VideoClockBlock and moves the
// private time back 10 s, so until the host writes a video time the clock stands still, and the
// first video time is added whole. GetTime hands out the private time only once it is above
// everything handed out before; until then it answers the last value again with S_FALSE, so the
// clock's time never runs backward.
//
// Advises. One-shot (AdviseTime) and periodic (AdvisePeriodic) advises live in a CAMSchedule
// served by the clock's advise thread, at time-critical priority. The thread does not wait for
// the clock to reach an advise's time: it fires the earliest pending advise (with any others due
// at that same time) as soon as it sees it, then waits the difference to the next one plus 1 ms
// of real time. So a one-shot advise is signalled almost at once, and a periodic one at once and
// then every period plus 1 ms until it is cancelled. (A graph's renderer is therefore never held
// back by the capture's clock.) A one-shot advise that would be the earliest pending one, which
// the thread would fire the moment it woke, is fired by AdviseTime itself before it returns,
// without waking the thread (a renderer's advise per buffer costs one SetEvent); the thread's
// wait for the next pending advise goes on as it was.
//
// Messages, to the log when one is attached (times in seconds, common/log_time.h):
//   " -= Returned time:%f =-\n"      every update during a capture, with the new private time
//   "#AdviseTime:"                    then "Error\n", or "cookie:%d baseTime:%f streamTime:%f
//                                     refTime%f\n"
//   "#AdvisePeriodic:"                then "Error\n", or "cookie:%d StartTime:%f
//                                     PeriodTime:%f\n"
//   "#Unadvise:%d\n"                  with the cookie
//   "<->"                             a pending advise is fired: by the advise thread, or by
//                                     AdviseTime after its cookie line
//
// Life: the constructor and Start set the clock up in two steps, so that the filter can set its
// other members between them; the destructor ends the advise thread, the schedule and the timer
// period before anything the thread could touch goes. The log passed in must outlive the clock.
//
// Threads: any thread may call the IReferenceClock operations and GetPrivateTime. The clock lock
// (re-entrant) guards the private time, the last tick, the last time handed out and the last
// consumed video time; BeginCapture takes it too. The schedule has its own lock, and the
// schedule is never called with the clock lock held. The host writes videoTime without any lock
// of ours; it is read as one indivisible 64-bit value.
#ifndef QUILLFEN_FILTER_SLAVED_CLOCK_H_
#define QUILLFEN_FILTER_SLAVED_CLOCK_H_

#include <atomic>
#include <memory>

#include "capture/capture_clock.h"
#include "common/diagnostic_log.h"
#include "dshow/crit_sec.h"
#include "platform/platform.h"

class CAMSchedule;

namespace quillfen {

class SlavedClock final : public CaptureClock {
 public:
  // The first construction steps: the clock lock, no advise thread, an unnamed auto-reset event
  // and a schedule on it (none when either cannot be had), nothing handed out, no timer period.
  explicit SlavedClock(DiagnosticLog& log);
  // Ends the timer period, stops the advise thread (waiting for it without limit), closes the
  // schedule's event, destroys the schedule, deletes the clock lock.
  ~SlavedClock();
  SlavedClock(const SlavedClock&) = delete;
  SlavedClock& operator=(const SlavedClock&) = delete;

  // The remaining construction steps; call once, after the constructor. Without a schedule:
  // E_OUTOFMEMORY, and nothing more is set up. Otherwise asks the timer for its finest period
  // (timeGetDevCaps' wPeriodMin, or 1 ms when it cannot say) with timeBeginPeriod, starts the
  // private time at the timer's reading, and starts the advise thread at
  // THREAD_PRIORITY_TIME_CRITICAL. E_FAIL when the thread cannot be created: the schedule and
  // its event are released, and the clock then answers no advise (E_OUTOFMEMORY). S_OK.
  HRESULT Start();

  // CaptureClock.
  CaptureClockState& captureState() override { return captureState_; }
  void BeginCapture() override;

  // Updates the private time as described above and returns it (100-ns units).
  REFERENCE_TIME GetPrivateTime();

  // IReferenceClock, as the filter's interface forwards it.
  //
  // The clock's time: the private time when it is above the last value handed out (S_OK), else
  // that last value again (S_FALSE). E_POINTER for a null `pTime`.
  HRESULT GetTime(REFERENCE_TIME* pTime);
  // A one-shot advise at baseTime + streamTime: `hEvent` is set once, almost at once, and
  // before this returns when no advise is pending at or before that time. S_OK with
  // a nonzero cookie; E_INVALIDARG when the sum is 0 or less or 0x7FFFFFFFFFFFFFFF; E_OUTOFMEMORY
  // when it cannot be stored; E_POINTER for a null cookie pointer. The cookie is 0 on failure.
  HRESULT AdviseTime(REFERENCE_TIME baseTime, REFERENCE_TIME streamTime, HEVENT hEvent,
                     DWORD_PTR* pdwAdviseCookie);
  // A periodic advise from startTime every periodTime: `hSemaphore` is released by 1 at once and
  // then every period plus 1 ms. S_OK with a nonzero cookie; E_INVALIDARG for a start of 0 or
  // less or 0x7FFFFFFFFFFFFFFF, or a period of 0 or less; E_OUTOFMEMORY, E_POINTER as above.
  HRESULT AdvisePeriodic(REFERENCE_TIME startTime, REFERENCE_TIME periodTime, HSEMAPHORE hSemaphore,
                         DWORD_PTR* pdwAdviseCookie);
  // Cancels a pending advise: S_OK, or S_FALSE for a cookie that is not pending (never issued,
  // a one-shot that has fired, already cancelled).
  HRESULT Unadvise(DWORD_PTR dwAdviseCookie);

  // The advise thread's handle (null when there is none), for tests and diagnostics.
  HANDLE adviseThread() const { return adviseThread_; }

 private:
  static DWORD WINAPI AdviseThreadEntry(LPVOID clock);
  // The advise thread's body; 0 when it ends.
  DWORD RunAdviseThread();
  // Releases the schedule and its event; no advise thread may be running.
  void DestroySchedule();

  DiagnosticLog& log_;
  CCritSec clockLock_;                     // guards the times below; re-entrant
  std::atomic<LONG> threadExitFlag_{0};    // 1 ends the advise thread
  HANDLE adviseThread_ = nullptr;          // owned; none until created
  std::unique_ptr<CAMSchedule> schedule_;  // with its event; the pending advises
  CaptureClockState captureState_;
  REFERENCE_TIME privateTime_ = 0;
  REFERENCE_TIME lastReturnedTime_ = 0;  // the largest time GetTime handed out
  UINT timerPeriod_ = 0;                 // ms asked of timeBeginPeriod; 0: none asked
  DWORD lastTick_ = 0;                   // timeGetTime at the last private-time update
};

}  // namespace quillfen

#endif  // QUILLFEN_FILTER_SLAVED_CLOCK_H_
