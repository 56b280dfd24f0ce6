// Win32 critical sections over a recursive POSIX mutex: re-entrant for the owning thread,
// as on Windows.
#ifndef QUILLFEN_PLATFORM_POSIX_CRITICAL_SECTION_H_
#define QUILLFEN_PLATFORM_POSIX_CRITICAL_SECTION_H_

#include <pthread.h>

struct CRITICAL_SECTION {
  pthread_mutex_t mutex;
};
using LPCRITICAL_SECTION = CRITICAL_SECTION*;

void InitializeCriticalSection(LPCRITICAL_SECTION section);
void DeleteCriticalSection(LPCRITICAL_SECTION section);
void EnterCriticalSection(LPCRITICAL_SECTION section);
void LeaveCriticalSection(LPCRITICAL_SECTION section);

#endif  // QUILLFEN_PLATFORM_POSIX_CRITICAL_SECTION_H_
