#include "dshow/am_schedule.h"

#include <algorithm>
#include <new>

CAMSchedule::CAMSchedule(HANDLE event) : event_(event) {}

CAMSchedule::~CAMSchedule() = default;

DWORD_PTR CAMSchedule::AddAdvisePacket(REFERENCE_TIME time, REFERENCE_TIME period, HANDLE handle,
                                       BOOL periodic) {
  if (time == kNoAdvise) return 0;
  if (periodic != FALSE && period <= 0) return 0;
  CAutoLock lock(&lock_);
  const DWORD_PTR cookie = NextCookie();
  bool first;
  try {
    first = Insert(Packet{time, periodic != FALSE ? period : 0, handle, cookie});
  } catch (const std::bad_alloc&) {
    return 0;
  }
  lastCookie_ = cookie;
  if (first) SetEvent(event_);
  return cookie;
}

CAMSchedule::OneShot CAMSchedule::AddOneShotUnlessEarliest(REFERENCE_TIME time, HANDLE event) {
  if (time == kNoAdvise) return OneShot{0, false};
  CAutoLock lock(&lock_);
  if (pending_.empty() || time < pending_.front().time) {
    lastCookie_ = NextCookie();
    return OneShot{lastCookie_, false};
  }
  const DWORD_PTR cookie = NextCookie();
  try {
    Insert(Packet{time, 0, event, cookie});  // not the earliest: nobody to wake
  } catch (const std::bad_alloc&) {
    return OneShot{0, false};
  }
  lastCookie_ = cookie;
  return OneShot{cookie, true};
}

HRESULT CAMSchedule::Unadvise(DWORD_PTR cookie) {
  CAutoLock lock(&lock_);
  auto found = std::find_if(pending_.begin(), pending_.end(),
                            [cookie](const Packet& p) { return p.cookie == cookie; });
  if (found == pending_.end()) return S_FALSE;
  pending_.erase(found);
  return S_OK;
}

REFERENCE_TIME CAMSchedule::GetNextAdviseTime() {
  CAutoLock lock(&lock_);
  return NextTime();
}

REFERENCE_TIME CAMSchedule::Advise(REFERENCE_TIME time) {
  CAutoLock lock(&lock_);
  // The due packets are the leading ones. Each fires once; what stays is put back in order
  // afterwards, so a periodic packet whose next time is still due waits for the next call. Run
  // on the clock's thread, this allocates nothing.
  const auto firstLater = std::find_if(pending_.begin(), pending_.end(),
                                       [time](const Packet& p) { return p.time > time; });
  for (auto packet = pending_.begin(); packet != firstLater; ++packet) {
    if (packet->period == 0) {
      SetEvent(packet->handle);
      packet->time = kNoAdvise;  // to be removed
      continue;
    }
    ReleaseSemaphore(packet->handle, 1, nullptr);
    // A time past the largest REFERENCE_TIME would never be reached.
    packet->time =
        packet->time >= kNoAdvise - packet->period ? kNoAdvise : packet->time + packet->period;
  }
  pending_.erase(std::remove_if(pending_.begin(), firstLater,
                                [](const Packet& p) { return p.time == kNoAdvise; }),
                 firstLater);
  // Falls back to sorting in place when it finds no memory; never throws.
  std::stable_sort(pending_.begin(), pending_.end(),
                   [](const Packet& a, const Packet& b) { return a.time < b.time; });
  return NextTime();
}

size_t CAMSchedule::PendingCount() {
  CAutoLock lock(&lock_);
  return pending_.size();
}

DWORD_PTR CAMSchedule::NextCookie() const {
  // Cookies count up and skip 0; after a wrap, one still pending is not handed out twice.
  DWORD_PTR cookie = lastCookie_;
  do {
    ++cookie;
  } while (cookie == 0 || std::any_of(pending_.begin(), pending_.end(),
                                      [cookie](const Packet& p) { return p.cookie == cookie; }));
  return cookie;
}

bool CAMSchedule::Insert(const Packet& packet) {
  const auto at = std::upper_bound(
      pending_.begin(), pending_.end(), packet.time,
      [](REFERENCE_TIME time, const Packet& pending) { return time < pending.time; });
  const bool first = at == pending_.begin();
  pending_.insert(at, packet);
  return first;
}

REFERENCE_TIME CAMSchedule::NextTime() const {
  return pending_.empty() ? kNoAdvise : pending_.front().time;
}
