/*
 * Implements the waitable handles with one mutex and one condition variable for each object. A
 * HANDLE carries a KernelObject pointer: the Create functions hand it out with one reference,
 * WaitForSingleObject blocks in KernelObject::Wait until the derived class's TryAcquire succeeds,
 * and CloseHandle drops the reference. Setting an event, releasing a semaphore or ending a thread
 * changes the state under the object's mutex and wakes waiters, which test the state again
 * themselves. The creation gate, the wait observer and the live counts are process-wide atomics.
 */
#include "platform/posix/kernel_objects.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/posix/timing.h"

namespace {

std::atomic<CreationGate> g_creation_gate{nullptr};
std::atomic<WaitObserver> g_wait_observer{nullptr};

// Indexed by the value of KernelObjectKind (kEvent 0, kThread 2), so a further kind needs a longer
// array.
std::atomic<long> g_live[3]{};

std::atomic<long>& LiveCount(KernelObjectKind kind) { return g_live[static_cast<int>(kind)]; }

bool MayCreate(KernelObjectKind kind) {
  // Loaded once, so that the null test and the call see the same gate even when another thread
  // swaps it in between.
  const CreationGate gate = g_creation_gate.load();
  return gate == nullptr || gate(kind);
}

// One waitable object. The mutex guards the signalled state of every kind; the references are
// the handle's and, for a thread, the running thread's own.
class KernelObject {
 public:
  explicit KernelObject(KernelObjectKind kind) : kind_(kind) { LiveCount(kind_).fetch_add(1); }
  // Virtual because DropReference deletes through the base pointer.
  virtual ~KernelObject() { LiveCount(kind_).fetch_sub(1); }

  void AddReference() { references_.fetch_add(1); }
  void DropReference() {
    // fetch_sub answers the count before the subtraction, so 1 means the last reference has just
    // gone.
    if (references_.fetch_sub(1) == 1) delete this;
  }

  DWORD Wait(DWORD milliseconds) {
    // Not a pure test: a true answer has already consumed the signal or the count, so Wait must
    // return success at once.
    auto ready = [this] { return TryAcquire(); };
    if (milliseconds == INFINITE) {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, ready);
      return WAIT_OBJECT_0;
    }
    if (milliseconds == 0) {
      std::unique_lock<std::mutex> lock(mutex_);
      return ready() ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
    }
    // The start is read before the observer runs, so ticks the observer moves count towards the
    // time-out. The mutex is not yet held, so the observer may signal this very object.
    const DWORD start = timeGetTime();
    if (const WaitObserver observer = g_wait_observer.load()) observer(milliseconds);
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      // The state is tested before the clock, so an object found signalled after the time has run
      // out still answers WAIT_OBJECT_0.
      if (ready()) return WAIT_OBJECT_0;
      // With a start of 0xFFFFFFF0 and a counter now at 0x10, elapsed is 0x20, or 32 ms.
      const DWORD elapsed = timeGetTime() - start;  // unsigned: a wrap of the counter is fine
      if (elapsed >= milliseconds) return WAIT_TIMEOUT;
      // Nothing tells us when a test's ticks move, so look again every millisecond; the real
      // counter tells us how long to sleep.
      const DWORD slice = TickSourceReplaced() ? 1u : milliseconds - elapsed;
      // A wait of 50 ms with 20 elapsed sleeps for up to 30 more; a notification or an early
      // wake-up only leads back to the tests above.
      changed_.wait_for(lock, std::chrono::milliseconds(slice));
    }
  }

 protected:
  // Called with mutex_ held: true when a wait is satisfied now, consuming what it takes.
  virtual bool TryAcquire() = 0;

  std::mutex mutex_;
  std::condition_variable changed_;

 private:
  const KernelObjectKind kind_;
  // Starts at 1 for the handle that the Create function returns.
  std::atomic<int> references_{1};
};

class Event final : public KernelObject {
 public:
  Event(bool manualReset, bool signalled)
      : KernelObject(KernelObjectKind::kEvent), manualReset_(manualReset), signalled_(signalled) {}
  void Set() {
    std::lock_guard<std::mutex> lock(mutex_);
    signalled_ = true;
    // A manual-reset event stays set and lets all its waiters pass; an auto-reset one satisfies a
    // single wait, so waking one waiter is enough.
    if (manualReset_) {
      changed_.notify_all();
    } else {
      changed_.notify_one();
    }
  }
  void Reset() {
    std::lock_guard<std::mutex> lock(mutex_);
    signalled_ = false;
  }

 private:
  bool TryAcquire() override {
    if (!signalled_) return false;
    // Cleared under the lock it was tested under, so one Set satisfies at most one wait, and
    // several Sets before a wait count as one.
    if (!manualReset_) signalled_ = false;
    return true;
  }
  const bool manualReset_;
  bool signalled_;
};

class Semaphore final : public KernelObject {
 public:
  Semaphore(LONG count, LONG maximum)
      : KernelObject(KernelObjectKind::kSemaphore), count_(count), maximum_(maximum) {}
  bool Release(LONG count, LONG* previous) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Subtracting from the maximum avoids the overflow that count_ + count could cause. With a
    // maximum of 5 and a count of 3, releasing 2 succeeds; releasing 3 fails and leaves *previous
    // unwritten.
    if (count <= 0 || count > maximum_ - count_) return false;
    if (previous != nullptr) *previous = count_;
    count_ += count;
    // One release may satisfy several waiters, so all are woken; those that find the count at 0
    // sleep again.
    changed_.notify_all();
    return true;
  }

 private:
  bool TryAcquire() override {
    if (count_ == 0) return false;
    --count_;
    return true;
  }
  LONG count_;
  const LONG maximum_;
};

class Thread final : public KernelObject {
 public:
  Thread(LPTHREAD_START_ROUTINE routine, LPVOID parameter)
      : KernelObject(KernelObjectKind::kThread), routine_(routine), parameter_(parameter) {}

  // False when the system has no thread to give; the object is then the handle's alone.
  bool Start() {
    // Taken before the thread exists, since the routine may finish and drop it before Start
    // returns.
    AddReference();  // the running thread's
    try {
      std::thread([this] {
        routine_(parameter_);
        {
          // The inner block unlocks the mutex before DropReference, which may delete the object
          // and the mutex with it.
          std::lock_guard<std::mutex> lock(mutex_);
          ended_ = true;
          changed_.notify_all();
        }
        DropReference();
      }).detach();
    } catch (const std::system_error&) {
      DropReference();
      return false;
    }
    return true;
  }
  void SetPriority(int priority) {
    std::lock_guard<std::mutex> lock(mutex_);
    priority_ = priority;
  }
  int Priority() {
    std::lock_guard<std::mutex> lock(mutex_);
    return priority_;
  }

 private:
  // ended_ is never cleared, so each later wait on an ended thread succeeds too.
  bool TryAcquire() override { return ended_; }
  LPTHREAD_START_ROUTINE routine_;
  LPVOID parameter_;
  bool ended_ = false;
  int priority_ = THREAD_PRIORITY_NORMAL;
};

KernelObject* ObjectOf(HANDLE handle) { return static_cast<KernelObject*>(handle); }

template <typename Kind>
Kind* As(HANDLE handle) {
  // Gives null both for a null handle and for an object of another kind, so the callers need one
  // test.
  return dynamic_cast<Kind*>(ObjectOf(handle));
}

}  // namespace

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  if (handle == nullptr) return WAIT_FAILED;
  return ObjectOf(handle)->Wait(milliseconds);
}

BOOL CloseHandle(HANDLE handle) {
  if (handle == nullptr) return FALSE;
  ObjectOf(handle)->DropReference();
  return TRUE;
}

HANDLE CreateEvent(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCSTR name) {
  if (name != nullptr || !MayCreate(KernelObjectKind::kEvent)) return nullptr;
  // Converted to the base pointer first, because ObjectOf turns the handle back into exactly that
  // type.
  return static_cast<KernelObject*>(new Event(manualReset != FALSE, initialState != FALSE));
}

BOOL SetEvent(HANDLE event) {
  Event* e = As<Event>(event);
  if (e == nullptr) return FALSE;
  e->Set();
  return TRUE;
}

BOOL ResetEvent(HANDLE event) {
  Event* e = As<Event>(event);
  if (e == nullptr) return FALSE;
  e->Reset();
  return TRUE;
}

HANDLE CreateSemaphore(LPSECURITY_ATTRIBUTES, LONG initialCount, LONG maximumCount, LPCSTR name) {
  if (name != nullptr || maximumCount <= 0 || initialCount < 0 || initialCount > maximumCount ||
      !MayCreate(KernelObjectKind::kSemaphore)) {
    return nullptr;
  }
  return static_cast<KernelObject*>(new Semaphore(initialCount, maximumCount));
}

BOOL ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LONG* previousCount) {
  Semaphore* s = As<Semaphore>(semaphore);
  return s != nullptr && s->Release(releaseCount, previousCount) ? TRUE : FALSE;
}

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE startAddress,
                    LPVOID parameter, DWORD creationFlags, LPDWORD threadId) {
  if (startAddress == nullptr || creationFlags != 0 || !MayCreate(KernelObjectKind::kThread)) {
    return nullptr;
  }
  static std::atomic<DWORD> nextId{1};
  Thread* thread = new Thread(startAddress, parameter);
  if (!thread->Start()) {
    // Start has given back its own reference, so this drops the last one and deletes the object.
    thread->DropReference();
    return nullptr;
  }
  if (threadId != nullptr) *threadId = nextId.fetch_add(1);
  return static_cast<KernelObject*>(thread);
}

BOOL SetThreadPriority(HANDLE thread, int priority) {
  Thread* t = As<Thread>(thread);
  if (t == nullptr) return FALSE;
  t->SetPriority(priority);
  return TRUE;
}

int GetThreadPriority(HANDLE thread) {
  Thread* t = As<Thread>(thread);
  return t == nullptr ? 0x7FFFFFFF : t->Priority();
}

CreationGate SetCreationGate(CreationGate gate) { return g_creation_gate.exchange(gate); }

WaitObserver SetWaitObserver(WaitObserver observer) { return g_wait_observer.exchange(observer); }

long LiveKernelObjects(KernelObjectKind kind) { return LiveCount(kind).load(); }
