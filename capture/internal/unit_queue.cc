/*
 * Stores runs of bytes first in, first out in one circular block. Push adds a record at the tail,
 * Front reads the oldest without changing the queue, and Pop reads its length again to step past
 * it. Allocate must succeed before the first Push.
 */
#include "capture/internal/unit_queue.h"

#include <cstring>

namespace quillfen {

bool UnitQueue::Allocate(std::size_t capacityBytes, NamedBufferAllocator allocate,
                         const char* name) {
  Release();
  if (capacityBytes <= kRecordHeaderBytes) return false;
  block_.reset(static_cast<std::uint8_t*>(allocate(capacityBytes, name)));
  // capacity_ is still 0 here after Release, so HasRoom refuses every unit after a failure.
  if (block_ == nullptr) return false;
  capacity_ = capacityBytes;
  return true;
}

void UnitQueue::Release() {
  block_.reset();
  capacity_ = 0;
  readAt_ = 0;
  used_ = 0;
  units_ = 0;
}

std::size_t UnitQueue::CopyIn(std::size_t at, const std::uint8_t* from, std::size_t count) {
  // With a capacity of 16 and `at` 14, a 4-byte header puts 2 bytes at 14 and 2 at 0, and Advance
  // gives 2.
  const std::size_t first = count < capacity_ - at ? count : capacity_ - at;
  std::memcpy(block_.get() + at, from, first);
  if (first < count) std::memcpy(block_.get(), from + first, count - first);
  return Advance(at, count);
}

void UnitQueue::CopyOut(std::size_t at, std::uint8_t* to, std::size_t count) const {
  const std::size_t first = count < capacity_ - at ? count : capacity_ - at;
  std::memcpy(to, block_.get() + at, first);
  if (first < count) std::memcpy(to + first, block_.get(), count - first);
}

void UnitQueue::Push(const std::uint8_t* unit, std::size_t count) {
  // The length in the byte order of the machine: it never leaves this process.
  const auto length = static_cast<std::uint32_t>(count);
  std::uint8_t header[kRecordHeaderBytes];
  std::memcpy(header, &length, sizeof header);
  // The tail is derived, not stored: readAt_ 10 with 9 bytes used in a block of 16 gives 3.
  std::size_t at = Advance(readAt_, used_);
  at = CopyIn(at, header, sizeof header);
  CopyIn(at, unit, count);
  used_ += kRecordHeaderBytes + count;
  ++units_;
}

UnitQueue::Unit UnitQueue::Front(std::uint8_t* scratch) const {
  std::uint8_t header[kRecordHeaderBytes];
  CopyOut(readAt_, header, sizeof header);
  std::uint32_t length = 0;
  std::memcpy(&length, header, sizeof length);
  const std::size_t at = Advance(readAt_, kRecordHeaderBytes);
  // A unit that ends exactly at the block's end still counts as one piece and is not copied.
  if (length <= capacity_ - at) return Unit{block_.get() + at, length};
  CopyOut(at, scratch, length);
  return Unit{scratch, length};
}

void UnitQueue::Pop() {
  std::uint8_t header[kRecordHeaderBytes];
  CopyOut(readAt_, header, sizeof header);
  std::uint32_t length = 0;
  std::memcpy(&length, header, sizeof length);
  const std::size_t record = kRecordHeaderBytes + length;
  used_ -= record;
  --units_;
  // An empty ring starts again at its beginning, so that the next units lie in one piece.
  readAt_ = units_ == 0 ? 0 : Advance(readAt_, record);
}

}  // namespace quillfen
