#include "filter/slaved_clock.h"

#include <cstdint>
#include <new>

#include "common/log_time.h"
#include "dshow/am_schedule.h"

namespace quillfen {

namespace {

constexpr REFERENCE_TIME kNoAdvise = CAMSchedule::kNoAdvise;
constexpr REFERENCE_TIME kTicksPerMillisecond = 10000;

// The host writes videoTime with no lock of ours, and a plain 64-bit load on 32-bit Windows is
// two loads: the clock's read must be one indivisible load on both builds.
static_assert(decltype(VideoClockBlock::videoTime)::is_always_lock_free,
              "the video time must be read in one load");

// 64-bit sums and differences as the processor forms them: a host that writes absurd video
// times gets a wrapped time, not undefined behaviour.
REFERENCE_TIME WrappingAdd(REFERENCE_TIME a, REFERENCE_TIME b) {
  return static_cast<REFERENCE_TIME>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}
REFERENCE_TIME WrappingSub(REFERENCE_TIME a, REFERENCE_TIME b) {
  return static_cast<REFERENCE_TIME>(static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b));
}

}  // namespace

SlavedClock::SlavedClock(DiagnosticLog& log) : log_(log) {
  HANDLE event = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  // A schedule without its event could never wake the advise thread: that is no schedule.
  if (event != nullptr) {
    schedule_.reset(new (std::nothrow) CAMSchedule(event));
    if (schedule_ == nullptr) CloseHandle(event);
  }
}

HRESULT SlavedClock::Start() {
  if (schedule_ == nullptr) return E_OUTOFMEMORY;
  TIMECAPS caps{};
  timerPeriod_ = timeGetDevCaps(&caps, sizeof caps) == TIMERR_NOERROR ? caps.wPeriodMin : 1;
  timeBeginPeriod(timerPeriod_);
  {
    CAutoLock lock(&clockLock_);
    lastTick_ = timeGetTime();
    privateTime_ = static_cast<REFERENCE_TIME>(lastTick_) * kTicksPerMillisecond;
  }
  adviseThread_ = CreateThread(nullptr, 0, &AdviseThreadEntry, this, 0, nullptr);
  if (adviseThread_ == nullptr) {
    DestroySchedule();
    return E_FAIL;
  }
  SetThreadPriority(adviseThread_, THREAD_PRIORITY_TIME_CRITICAL);
  return S_OK;
}

SlavedClock::~SlavedClock() {
  if (timerPeriod_ != 0) timeEndPeriod(timerPeriod_);
  if (adviseThread_ != nullptr) {
    threadExitFlag_.store(1);
    SetEvent(schedule_->GetEvent());
    WaitForSingleObject(adviseThread_, INFINITE);
    CloseHandle(adviseThread_);
    adviseThread_ = nullptr;
  }
  // Also when Start never ran: the schedule and its event exist from the constructor on.
  DestroySchedule();
}

void SlavedClock::DestroySchedule() {
  if (schedule_ == nullptr) return;
  CloseHandle(schedule_->GetEvent());
  schedule_.reset();
}

void SlavedClock::BeginCapture() {
  CAutoLock lock(&clockLock_);
  captureState_.captureFlag.store(1, std::memory_order_release);
  captureState_.videoClock.videoTime.store(0);
  captureState_.videoClock.lastVideoTime.store(0);
  privateTime_ = WrappingSub(privateTime_, kCaptureStartClockShift);
}

REFERENCE_TIME SlavedClock::GetPrivateTime() {
  CAutoLock lock(&clockLock_);
  const DWORD now = timeGetTime();
  if (captureState_.captureFlag.load(std::memory_order_acquire) == 1) {
    VideoClockBlock& video = captureState_.videoClock;
    // One load of the whole value: the host may be writing it right now.
    const REFERENCE_TIME videoTime = video.videoTime.load();
    privateTime_ = WrappingAdd(privateTime_, WrappingSub(videoTime, video.lastVideoTime.load()));
    log_.Printf(" -= Returned time:%f =-\n", LogSeconds(privateTime_));
    video.lastVideoTime.store(videoTime);
  } else {
    // The unsigned difference absorbs a wrap of the millisecond counter.
    const DWORD elapsed = now - lastTick_;
    privateTime_ =
        WrappingAdd(privateTime_, static_cast<REFERENCE_TIME>(elapsed) * kTicksPerMillisecond);
  }
  lastTick_ = now;
  return privateTime_;
}

HRESULT SlavedClock::GetTime(REFERENCE_TIME* pTime) {
  if (pTime == nullptr) return E_POINTER;
  CAutoLock lock(&clockLock_);
  const REFERENCE_TIME time = GetPrivateTime();
  HRESULT hr = S_FALSE;
  if (time > lastReturnedTime_) {
    lastReturnedTime_ = time;
    hr = S_OK;
  }
  *pTime = lastReturnedTime_;
  return hr;
}

HRESULT SlavedClock::AdviseTime(REFERENCE_TIME baseTime, REFERENCE_TIME streamTime, HEVENT hEvent,
                                DWORD_PTR* pdwAdviseCookie) {
  if (pdwAdviseCookie == nullptr) return E_POINTER;
  *pdwAdviseCookie = 0;
  log_.Write("#AdviseTime:");
  const REFERENCE_TIME refTime = WrappingAdd(baseTime, streamTime);
  if (refTime <= 0 || refTime == kNoAdvise) {
    log_.Write("Error\n");
    return E_INVALIDARG;
  }
  const HANDLE event = reinterpret_cast<HANDLE>(hEvent);
  // An advise that would be the earliest pending one is one the advise thread would fire the
  // moment it woke: it is fired here, on the caller's thread, and the thread is not woken.
  CAMSchedule::OneShot added{0, true};
  if (schedule_ != nullptr) added = schedule_->AddOneShotUnlessEarliest(refTime, event);
  *pdwAdviseCookie = added.cookie;
  log_.Printf("cookie:%d baseTime:%f streamTime:%f refTime%f\n", static_cast<int>(*pdwAdviseCookie),
              LogSeconds(baseTime), LogSeconds(streamTime), LogSeconds(refTime));
  if (added.cookie == 0) return E_OUTOFMEMORY;
  if (!added.stored) {
    log_.Write("<->");
    SetEvent(event);
  }
  return S_OK;
}

HRESULT SlavedClock::AdvisePeriodic(REFERENCE_TIME startTime, REFERENCE_TIME periodTime,
                                    HSEMAPHORE hSemaphore, DWORD_PTR* pdwAdviseCookie) {
  if (pdwAdviseCookie == nullptr) return E_POINTER;
  *pdwAdviseCookie = 0;
  log_.Write("#AdvisePeriodic:");
  if (startTime <= 0 || periodTime <= 0 || startTime == kNoAdvise) {
    log_.Write("Error\n");
    return E_INVALIDARG;
  }
  if (schedule_ != nullptr) {
    *pdwAdviseCookie = schedule_->AddAdvisePacket(startTime, periodTime,
                                                  reinterpret_cast<HANDLE>(hSemaphore), TRUE);
  }
  log_.Printf("cookie:%d StartTime:%f PeriodTime:%f\n", static_cast<int>(*pdwAdviseCookie),
              LogSeconds(startTime), LogSeconds(periodTime));
  return *pdwAdviseCookie != 0 ? S_OK : E_OUTOFMEMORY;
}

HRESULT SlavedClock::Unadvise(DWORD_PTR dwAdviseCookie) {
  log_.Printf("#Unadvise:%d\n", static_cast<int>(dwAdviseCookie));
  return schedule_ != nullptr ? schedule_->Unadvise(dwAdviseCookie) : S_FALSE;
}

DWORD WINAPI SlavedClock::AdviseThreadEntry(LPVOID clock) {
  return static_cast<SlavedClock*>(clock)->RunAdviseThread();
}

DWORD SlavedClock::RunAdviseThread() {
  DWORD timeout = INFINITE;
  while (threadExitFlag_.load() == 0) {
    WaitForSingleObject(schedule_->GetEvent(), timeout);
    if (threadExitFlag_.load() != 0) break;
    const REFERENCE_TIME next = schedule_->GetNextAdviseTime();
    REFERENCE_TIME reached;
    if (next == kNoAdvise) {
      CAutoLock lock(&clockLock_);
      reached = lastReturnedTime_;
    } else {
      // The earliest advise is released now, whatever the clock's time.
      log_.Write("<->");
      reached = next - kTicksPerMillisecond;
    }
    const REFERENCE_TIME newNext = schedule_->Advise(reached + kTicksPerMillisecond);
    if (newNext == kNoAdvise) {
      timeout = INFINITE;
      continue;
    }
    // Every advise left lies after `next`, so this is at least 1 ms. The difference is formed
    // unsigned: `reached` may lie below 0.
    const std::uint64_t waitMs =
        (static_cast<std::uint64_t>(newNext) - static_cast<std::uint64_t>(reached)) /
        static_cast<std::uint64_t>(kTicksPerMillisecond);
    timeout = waitMs >= INFINITE ? INFINITE : static_cast<DWORD>(waitMs);
  }
  return 0;
}

}  // namespace quillfen
