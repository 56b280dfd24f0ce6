// CAMSchedule: the pending advises of a reference clock, kept in time order.
//
// An advise is one of two kinds:
//   one-shot   an event to set once the clock reaches the advise's time;
//   periodic   a semaphore to release by 1 each time the clock reaches the advise's time,
//              after which its time moves on by its period.
// The schedule does not read a clock: its owner asks for the earliest pending time and tells
// it, with Advise, which times have been reached. To wake the thread that serves it, the
// schedule sets its event whenever a newly added advise becomes the earliest pending one.
//
// Times are REFERENCE_TIME, signed 100-ns units; kNoAdvise (0x7FFFFFFFFFFFFFFF) stands for
// "nothing pending" and is not a time an advise can have.
//
// Threads: every operation may be called from any thread; each takes the schedule's own lock
// for its duration, and Advise sets the events and releases the semaphores inside it. The
// schedule never takes a lock of its owner's.
#ifndef QUILLFEN_DSHOW_AM_SCHEDULE_H_
#define QUILLFEN_DSHOW_AM_SCHEDULE_H_

#include <vector>

#include "dshow/crit_sec.h"
#include "platform/platform.h"

class CAMSchedule {
 public:
  static constexpr REFERENCE_TIME kNoAdvise = 0x7FFFFFFFFFFFFFFF;

  // `event`: an auto-reset event, owned by the caller and kept valid for the schedule's life
  // (the schedule never closes it). Starts with nothing pending.
  explicit CAMSchedule(HANDLE event);
  // Pending advises are dropped without being fired.
  ~CAMSchedule();
  CAMSchedule(const CAMSchedule&) = delete;
  CAMSchedule& operator=(const CAMSchedule&) = delete;

  // The event given at construction.
  HANDLE GetEvent() const { return event_; }

  // Adds an advise at `time` for `handle` (an event when `periodic` is FALSE, a semaphore
  // when TRUE, released every `period` after `time`; `period` is not read for a one-shot).
  // Returns the advise's cookie, nonzero and distinct from every other pending cookie; 0 when
  // the advise is not stored: no memory, `time` is kNoAdvise, or a periodic advise has a
  // `period` of 0 or less (it would be due again at once, for ever). Sets the event when the
  // new advise is due before every other pending one. The caller checks the times' meaning.
  DWORD_PTR AddAdvisePacket(REFERENCE_TIME time, REFERENCE_TIME period, HANDLE handle,
                            BOOL periodic);

  // A one-shot advise at `time` for `event`, stored as AddAdvisePacket stores it, unless it
  // would go before every other pending advise. An owner that fires the earliest advise as soon
  // as it sees it (the filter's clock does) then fires this one itself, with no wake-up of its
  // thread: such an advise is not stored, the schedule's event is not set, and `stored` is
  // false; the owner sets `event`. Either way the cookie is drawn as AddAdvisePacket draws it,
  // so the sequence of cookies is the same whichever way an advise goes; Unadvise of one not
  // stored answers S_FALSE, as for a one-shot that has fired. Cookie 0: `time` is kNoAdvise, or
  // no memory to store it.
  struct OneShot {
    DWORD_PTR cookie;
    bool stored;
  };
  OneShot AddOneShotUnlessEarliest(REFERENCE_TIME time, HANDLE event);

  // Removes the pending advise with this cookie: S_OK, or S_FALSE when none is pending (never
  // issued, already fired one-shot, already removed).
  HRESULT Unadvise(DWORD_PTR cookie);

  // The time of the earliest pending advise, or kNoAdvise when none is pending.
  REFERENCE_TIME GetNextAdviseTime();

  // Fires every advise whose time is at or before `time`, each once: a one-shot advise has its
  // event set and is removed; a periodic one has its semaphore released by 1 and its time
  // moved on by one period (an advise whose next time would not fit in a REFERENCE_TIME is
  // removed instead). Returns the earliest pending time afterwards, or kNoAdvise.
  REFERENCE_TIME Advise(REFERENCE_TIME time);

  // How many advises are pending.
  size_t PendingCount();

 private:
  struct Packet {
    REFERENCE_TIME time;
    REFERENCE_TIME period;  // 0 for a one-shot advise
    HANDLE handle;
    DWORD_PTR cookie;
  };

  // The next cookie after the last one handed out: nonzero, and not that of a pending advise;
  // lock_ held. Becomes the last one only once the caller has handed it out.
  DWORD_PTR NextCookie() const;
  // Puts `packet` after every pending packet due at or before its time; lock_ held. Returns
  // whether it went first.
  bool Insert(const Packet& packet);
  REFERENCE_TIME NextTime() const;  // lock_ held

  CCritSec lock_;
  const HANDLE event_;
  std::vector<Packet> pending_;  // by time, earliest first; equal times in order of arrival
  DWORD_PTR lastCookie_ = 0;
};

#endif  // QUILLFEN_DSHOW_AM_SCHEDULE_H_
