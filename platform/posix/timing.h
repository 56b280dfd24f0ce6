// Sleep and the multimedia timer.
//
// timeGetTime is a millisecond counter that wraps at 2^32, read from a tick source. The default
// source is the monotonic clock; a test replaces it to drive time by hand (a wrap included).
// The time-outs of waits on kernel objects are measured on the same counter (see
// kernel_objects.h), so a test that drives the ticks also decides when a wait times out.
// Sleep always sleeps: code whose waits a test observes takes its sleeper as an argument.
//
// Timer periods: timeBeginPeriod and timeEndPeriod come in pairs with the same period, as on
// Windows. Nothing changes the resolution here; the stand-in counts the periods that are begun
// and not yet ended, and refuses an end without a matching begin (TIMERR_NOCANDO).
#ifndef QUILLFEN_PLATFORM_POSIX_TIMING_H_
#define QUILLFEN_PLATFORM_POSIX_TIMING_H_

#include "platform/posix/win_types.h"

#define INFINITE 0xFFFFFFFFu

struct TIMECAPS {
  UINT wPeriodMin;
  UINT wPeriodMax;
};

void Sleep(DWORD milliseconds);
DWORD timeGetTime();
// The timer's resolution range: by default 1 to 1000000 ms. TIMERR_NOCANDO for a null `caps`
// or a `size` below sizeof(TIMECAPS).
MMRESULT timeGetDevCaps(TIMECAPS* caps, UINT size);
// TIMERR_NOCANDO for period 0 (and, for timeEndPeriod, for a period with no begin left open).
MMRESULT timeBeginPeriod(UINT period);
MMRESULT timeEndPeriod(UINT period);

// Test hooks of the stand-in. Each setter returns the hook it replaced; nullptr restores the
// default. The hooks are process-wide, like the timer they stand for.
using TickSource = DWORD (*)();
// Answers timeGetDevCaps in place of the default (for a valid `caps`).
using TimerCapsSource = MMRESULT (*)(TIMECAPS* caps);
TickSource SetTickSource(TickSource source);
TimerCapsSource SetTimerCapsSource(TimerCapsSource source);
// True while a test's tick source is in place.
bool TickSourceReplaced();
// How many timeBeginPeriod(`period`) calls have no timeEndPeriod yet.
UINT OpenTimerPeriods(UINT period);

#endif  // QUILLFEN_PLATFORM_POSIX_TIMING_H_
