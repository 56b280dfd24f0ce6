// The wait of a capture stop.
//
// A stop lowers the capture flag and then finishes the file. The file lock (held by the intake
// while it writes, and by the stop while it finishes) is what keeps the two apart; before taking
// it the stop waits kStopGraceMilliseconds, so that a buffer that saw the raised flag completes
// its writes or its frame first and hosts keep the timing they are used to. When the caller
// knows that no buffer can be inside the intake (the filter is stopped), there is nothing to wait
// for and the file is finished at once.
#ifndef QUILLFEN_CAPTURE_STOP_WAIT_H_
#define QUILLFEN_CAPTURE_STOP_WAIT_H_

#include <functional>

#include "platform/platform.h"

namespace quillfen {

inline constexpr DWORD kStopGraceMilliseconds = 2000;

// What a stop's caller knows of buffers still inside the intake.
enum class BuffersInFlight {
  kPossible,  // the graph may be delivering one: wait kStopGraceMilliseconds first
  kNone,      // none can be inside: finish the file at once
};

// Spends a stop's wait on the calling thread. The front end is given one; the filter's sleeps,
// a test's records what it was asked for.
using StopSleeper = std::function<void(DWORD milliseconds)>;

// The StopSleeper of the filter and of hosts: Sleep on the calling thread.
inline void SleepOnCallingThread(DWORD milliseconds) { Sleep(milliseconds); }

}  // namespace quillfen

#endif  // QUILLFEN_CAPTURE_STOP_WAIT_H_
