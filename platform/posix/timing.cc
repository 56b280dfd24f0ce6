/*
 * Answers tick, capability and sleep calls and counts begun timer periods. timeGetTime and
 * timeGetDevCaps go through replaceable function pointers, where null selects the built-in
 * function; Sleep consults neither. The period functions share one map, touched only under its
 * mutex.
 */
#include "platform/posix/timing.h"

#include <atomic>
#include <cerrno>
#include <ctime>
#include <map>
#include <mutex>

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
  // The remainder keeps the nanoseconds below one second, as nanosleep requires: 2500 ms becomes 2
  // s and 500000000 ns.
  timespec wait{static_cast<time_t>(milliseconds / 1000u),
                static_cast<long>(milliseconds % 1000u) * 1000000L};
  // A signal makes nanosleep store the unslept time back in `wait`, so the retry sleeps only the
  // rest; any other error ends the loop.
  while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
  }
}

MMRESULT DefaultTimerCaps(TIMECAPS* caps) {
  caps->wPeriodMin = 1;
  caps->wPeriodMax = 1000000;
  return TIMERR_NOERROR;
}

std::atomic<TickSource> g_tick_source{nullptr};
std::atomic<TimerCapsSource> g_caps_source{nullptr};

// The periods begun and not yet ended, by period.
struct OpenPeriods {
  std::mutex mutex;
  std::map<UINT, UINT> counts;
};

OpenPeriods& Periods() {
  static OpenPeriods periods;
  return periods;
}

}  // namespace

void Sleep(DWORD milliseconds) { SleepMilliseconds(milliseconds); }

DWORD timeGetTime() {
  // One load serves both the null test and the call, so a concurrent SetTickSource cannot change
  // the pointer between them.
  const TickSource source = g_tick_source.load();
  return (source ? source : MonotonicMilliseconds)();
}

MMRESULT timeGetDevCaps(TIMECAPS* caps, UINT size) {
  if (caps == nullptr || size < sizeof(TIMECAPS)) return TIMERR_NOCANDO;
  const TimerCapsSource source = g_caps_source.load();
  return (source ? source : DefaultTimerCaps)(caps);
}

MMRESULT timeBeginPeriod(UINT period) {
  if (period == 0) return TIMERR_NOCANDO;
  OpenPeriods& periods = Periods();
  std::lock_guard<std::mutex> lock(periods.mutex);
  ++periods.counts[period];
  return TIMERR_NOERROR;
}

MMRESULT timeEndPeriod(UINT period) {
  OpenPeriods& periods = Periods();
  std::lock_guard<std::mutex> lock(periods.mutex);
  auto open = periods.counts.find(period);
  if (open == periods.counts.end()) return TIMERR_NOCANDO;
  // Erasing at zero keeps every stored count at least 1, so a missing key alone means no open
  // begin. After two begins of 5, one end leaves 1 and the second removes the entry.
  if (--open->second == 0) periods.counts.erase(open);
  return TIMERR_NOERROR;
}

TickSource SetTickSource(TickSource source) { return g_tick_source.exchange(source); }

TimerCapsSource SetTimerCapsSource(TimerCapsSource source) {
  return g_caps_source.exchange(source);
}

bool TickSourceReplaced() { return g_tick_source.load() != nullptr; }

UINT OpenTimerPeriods(UINT period) {
  OpenPeriods& periods = Periods();
  std::lock_guard<std::mutex> lock(periods.mutex);
  auto open = periods.counts.find(period);
  return open == periods.counts.end() ? 0u : open->second;
}
