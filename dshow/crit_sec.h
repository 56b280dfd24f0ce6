// CCritSec and CAutoLock: a re-entrant lock and its scope guard.
#ifndef QUILLFEN_DSHOW_CRIT_SEC_H_
#define QUILLFEN_DSHOW_CRIT_SEC_H_

#include "platform/platform.h"

// A Win32 critical section: the owning thread may enter it again.
class CCritSec {
 public:
  CCritSec() { InitializeCriticalSection(&section_); }
  ~CCritSec() { DeleteCriticalSection(&section_); }
  CCritSec(const CCritSec&) = delete;
  CCritSec& operator=(const CCritSec&) = delete;

  void Lock() { EnterCriticalSection(&section_); }
  void Unlock() { LeaveCriticalSection(&section_); }

 private:
  CRITICAL_SECTION section_;
};

// Holds `lock` for its scope.
class CAutoLock {
 public:
  explicit CAutoLock(CCritSec* lock) : lock_(lock) { lock_->Lock(); }
  ~CAutoLock() { lock_->Unlock(); }
  CAutoLock(const CAutoLock&) = delete;
  CAutoLock& operator=(const CAutoLock&) = delete;

 private:
  CCritSec* lock_;
};

#endif  // QUILLFEN_DSHOW_CRIT_SEC_H_
