// Win32 waitable objects: events, semaphores and threads, their handles and the wait on them.
//
// A handle stays valid until CloseHandle; a thread's object lives on until the thread has ended
// as well, so a handle may be closed while its thread still runs.
//
// Time-outs are measured on timeGetTime (timing.h): while a test drives the ticks by hand, a
// wait with a time-out ends when the ticks have moved on by that many milliseconds, however
// long that takes in real time.
#ifndef QUILLFEN_PLATFORM_POSIX_KERNEL_OBJECTS_H_
#define QUILLFEN_PLATFORM_POSIX_KERNEL_OBJECTS_H_

#include "platform/posix/win_types.h"

struct SECURITY_ATTRIBUTES;
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

#define WAIT_OBJECT_0 0x00000000u
#define WAIT_TIMEOUT 0x00000102u
#define WAIT_FAILED 0xFFFFFFFFu

// Waits until `handle` is signalled (an event is set, a semaphore's count is above 0, a thread
// has ended) or `milliseconds` have passed (INFINITE: no limit; 0: only a look). A satisfied
// wait resets an auto-reset event and takes one count of a semaphore. WAIT_OBJECT_0,
// WAIT_TIMEOUT, or WAIT_FAILED for a null handle.
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
// Drops the handle. FALSE for a null handle.
BOOL CloseHandle(HANDLE handle);

// Events. `name` must be null: only unnamed events exist here.
HANDLE CreateEvent(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL initialState,
                   LPCSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

// Semaphores with a count from 0 to `maximumCount`. ReleaseSemaphore fails (FALSE, count
// unchanged) when the count would pass the maximum; `previousCount` may be null.
HANDLE CreateSemaphore(LPSECURITY_ATTRIBUTES attributes, LONG initialCount, LONG maximumCount,
                       LPCSTR name);
BOOL ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LONG* previousCount);

// Threads. The routine starts at once (creation flags must be 0); the handle is signalled when
// it returns. Priorities are accepted and recorded but not applied.
using LPTHREAD_START_ROUTINE = DWORD(WINAPI*)(LPVOID parameter);
HANDLE CreateThread(LPSECURITY_ATTRIBUTES attributes, SIZE_T stackSize,
                    LPTHREAD_START_ROUTINE startAddress, LPVOID parameter, DWORD creationFlags,
                    LPDWORD threadId);
#define THREAD_PRIORITY_NORMAL 0
#define THREAD_PRIORITY_TIME_CRITICAL 15
BOOL SetThreadPriority(HANDLE thread, int priority);
int GetThreadPriority(HANDLE thread);

// Test hooks of the stand-in, process-wide; each setter returns the hook it replaced and
// nullptr restores the default.
//
// A creation gate decides whether CreateEvent, CreateSemaphore and CreateThread may succeed
// (false: the call fails and returns null, creating nothing), so that tests can make the
// platform refuse an object. By default every creation succeeds.
enum class KernelObjectKind { kEvent, kSemaphore, kThread };
using CreationGate = bool (*)(KernelObjectKind kind);
CreationGate SetCreationGate(CreationGate gate);
// A wait observer is told of every wait with a time-out (neither 0 nor INFINITE) once its
// start has been read from the timer, on the waiting thread: a test that drives the ticks
// learns that a wait has begun, and for how long, before it moves time on.
using WaitObserver = void (*)(DWORD milliseconds);
WaitObserver SetWaitObserver(WaitObserver observer);
// How many objects of `kind` exist: created and not yet gone (an event or semaphore goes with
// its last CloseHandle; a thread once its handle is closed and its routine has returned, the
// latter a moment after a wait on it is satisfied).
long LiveKernelObjects(KernelObjectKind kind);

#endif  // QUILLFEN_PLATFORM_POSIX_KERNEL_OBJECTS_H_
