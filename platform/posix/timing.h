// Sleep and the multimedia timer.
//
// timeGetTime is a millisecond counter that wraps at 2^32, read from a tick source. The default
// source is the monotonic clock; a test replaces it to drive time by hand (a wrap included).
// Sleep always sleeps: code whose waits a test observes takes its sleeper as an argument.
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

// Test hook of the stand-in. The setter returns the source it replaced; nullptr restores the
// default. The hook is process-wide, like the timer it stands for.
using TickSource = DWORD (*)();
TickSource SetTickSource(TickSource source);

#endif  // QUILLFEN_PLATFORM_POSIX_TIMING_H_
