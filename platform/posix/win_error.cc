/*
 * Keeps an error code per thread, 0 at first, which reading leaves in place.
 */
#include "platform/posix/win_error.h"

namespace {

thread_local DWORD lastError = 0;

}  // namespace

DWORD GetLastError() { return lastError; }

void SetLastError(DWORD error) { lastError = error; }
