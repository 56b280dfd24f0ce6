// The module's counts: live framework objects and server locks, which DllCanUnloadNow reads.
//
// Every object of the framework (filters, pins, enumerators, allocators, samples, class
// factories) counts itself from construction to destruction through CBaseObject. The counts
// are the module's, shared by all threads; they are the one piece of mutable module-wide
// state, as COM's unloading rule asks for.
#ifndef QUILLFEN_DSHOW_OBJECT_COUNT_H_
#define QUILLFEN_DSHOW_OBJECT_COUNT_H_

#include "platform/platform.h"

class CModuleCounts {
 public:
  // Objects alive now.
  static LONG ObjectsActive();
  // Lock count of IClassFactory::LockServer: `lock` TRUE adds one, FALSE removes one (never
  // below 0: an unlock without a lock changes nothing).
  static void LockServer(BOOL lock);
  static LONG ServerLocks();

 private:
  friend class CBaseObject;
  static void ObjectCreated();
  static void ObjectDestroyed();
};

// Base of every counted object. Not copyable: an object is counted once.
class CBaseObject {
 public:
  explicit CBaseObject(const char* objectName);
  virtual ~CBaseObject();
  CBaseObject(const CBaseObject&) = delete;
  CBaseObject& operator=(const CBaseObject&) = delete;

  // The name given at construction (a debugging aid; may be null).
  const char* ObjectName() const { return objectName_; }

 private:
  const char* objectName_;
};

#endif  // QUILLFEN_DSHOW_OBJECT_COUNT_H_
