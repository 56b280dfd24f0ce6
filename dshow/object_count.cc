#include "dshow/object_count.h"

#include <atomic>

namespace {

std::atomic<LONG>& Objects() {
  static std::atomic<LONG> count{0};
  return count;
}

std::atomic<LONG>& Locks() {
  static std::atomic<LONG> count{0};
  return count;
}

}  // namespace

LONG CModuleCounts::ObjectsActive() { return Objects().load(); }

void CModuleCounts::LockServer(BOOL lock) {
  if (lock) {
    Locks().fetch_add(1);
    return;
  }
  // An unlock without a lock is a client's mistake; it must not use up a lock that another
  // client takes later, or the module would count as unloadable while that lock is held.
  LONG count = Locks().load();
  while (count > 0 && !Locks().compare_exchange_weak(count, count - 1)) {
  }
}

LONG CModuleCounts::ServerLocks() { return Locks().load(); }

void CModuleCounts::ObjectCreated() { Objects().fetch_add(1); }

void CModuleCounts::ObjectDestroyed() { Objects().fetch_sub(1); }

CBaseObject::CBaseObject(const char* objectName) : objectName_(objectName) {
  CModuleCounts::ObjectCreated();
}

CBaseObject::~CBaseObject() { CModuleCounts::ObjectDestroyed(); }
