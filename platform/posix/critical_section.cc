/*
 * Each critical section call becomes one pthread call on the mutex inside the section, which must
 * be initialised before use.
 */
#include "platform/posix/critical_section.h"

#include <cstdlib>

void InitializeCriticalSection(LPCRITICAL_SECTION section) {
  pthread_mutexattr_t attributes;
  pthread_mutexattr_init(&attributes);
  pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
  // There is no return value to report a failure through, so it ends the process.
  if (pthread_mutex_init(&section->mutex, &attributes) != 0) std::abort();
  pthread_mutexattr_destroy(&attributes);
}

void DeleteCriticalSection(LPCRITICAL_SECTION section) { pthread_mutex_destroy(&section->mutex); }

void EnterCriticalSection(LPCRITICAL_SECTION section) { pthread_mutex_lock(&section->mutex); }

void LeaveCriticalSection(LPCRITICAL_SECTION section) { pthread_mutex_unlock(&section->mutex); }
