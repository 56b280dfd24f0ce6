#include "platform/posix/timing.h"

#include <atomic>
#include <cerrno>
#include <ctime>

#include "platform/posix/hresult.h"

namespace {

DWORD MonotonicMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const std::uint64_t ms = static_cast<std::uint64_t>(now.tv_sec) * 1000u +
                           static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
  return static_cast<DWORD>(ms);  // wraps at 2^32 ms, as the real counter does
}

void SleepMilliseconds(DWORD milliseconds) {
  timespec wait{static_cast<time_t>(milliseconds / 1000u),
                static_cast<long>(milliseconds % 1000u) * 1000000L};
  while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
  }
}

std::atomic<TickSource> g_tick_source{nullptr};

}  // namespace

void Sleep(DWORD milliseconds) { SleepMilliseconds(milliseconds); }

DWORD timeGetTime() {
  const TickSource source = g_tick_source.load();
  return (source ? source : MonotonicMilliseconds)();
}

MMRESULT timeGetDevCaps(TIMECAPS* caps, UINT size) {
  if (caps == nullptr || size < sizeof(TIMECAPS)) return TIMERR_NOCANDO;
  caps->wPeriodMin = 1;
  caps->wPeriodMax = 1000000;
  return TIMERR_NOERROR;
}

MMRESULT timeBeginPeriod(UINT period) { return period == 0 ? TIMERR_NOCANDO : TIMERR_NOERROR; }

MMRESULT timeEndPeriod(UINT period) { return period == 0 ? TIMERR_NOCANDO : TIMERR_NOERROR; }

TickSource SetTickSource(TickSource source) { return g_tick_source.exchange(source); }
