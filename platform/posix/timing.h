// Sleep and the multimedia timer.
//
// timeGetTime is a millisecond counter that wraps at 2^32, read from a tick source. The default
// source is the monotonic clock; a test replaces it to drive time by hand (a wrap included).
// Sleep goes through a sleeper that a test may replace in the same way, to observe the waits
// the code asks for without spending them.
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
MMRESULT timeGetDevCaps(TIMECAPS* caps, UINT size);
MMRESULT timeBeginPeriod(UINT period);
MMRESULT timeEndPeriod(UINT period);

// Test hooks of the stand-in. Each setter returns the hook it replaced; nullptr restores the
// default. The hooks are process-wide, like the timer they stand for.
using TickSource = DWORD (*)();
using Sleeper = void (*)(DWORD milliseconds);
TickSource SetTickSource(TickSource source);
Sleeper SetSleeper(Sleeper sleeper);

#endif  // QUILLFEN_PLATFORM_POSIX_TIMING_H_
