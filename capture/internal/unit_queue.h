// UnitQueue: the write-behind sink's bounded queue of units (runs of bytes, each written to the
// file by one append), in one block obtained when a capture starts, so that queueing a unit
// never allocates.
//
// The block is a ring of records, each a 4-byte length and then the unit's bytes; a record may
// run past the end of the block and go on at its start. The queue takes no lock: its owner
// guards every call with its own, and reads the bytes of the oldest unit outside it, which is
// safe because Push writes only into bytes that no unit holds, and those of the oldest stay
// where they are until Pop.
#ifndef QUILLFEN_CAPTURE_INTERNAL_UNIT_QUEUE_H_
#define QUILLFEN_CAPTURE_INTERNAL_UNIT_QUEUE_H_

#include <cstddef>
#include <cstdint>

#include "common/named_buffer.h"

namespace quillfen {

class UnitQueue {
 public:
  // What a record takes beyond its unit's bytes.
  static constexpr std::size_t kRecordHeaderBytes = 4;

  UnitQueue() = default;
  UnitQueue(const UnitQueue&) = delete;
  UnitQueue& operator=(const UnitQueue&) = delete;

  // Obtains a block of `capacityBytes` (more than kRecordHeaderBytes) through `allocate`, named
  // `name`, and empties the queue; a block held before is released first. False, with no block,
  // when the memory cannot be had.
  bool Allocate(std::size_t capacityBytes, NamedBufferAllocator allocate, const char* name);
  // Releases the block; the queue is then empty and holds nothing.
  void Release();

  std::size_t capacity() const { return capacity_; }
  bool empty() const { return units_ == 0; }
  std::size_t units() const { return units_; }
  // Bytes of the block in use, the records' lengths included.
  std::size_t usedBytes() const { return used_; }

  // True when a unit of `count` bytes fits beside what the queue holds now.
  bool HasRoom(std::size_t count) const {
    return count <= capacity_ - used_ && kRecordHeaderBytes <= capacity_ - used_ - count;
  }
  // True when a unit of `count` bytes fits into the empty queue: a larger one never does.
  bool CanEverHold(std::size_t count) const {
    return count <= capacity_ && kRecordHeaderBytes <= capacity_ - count;
  }

  // Appends a copy of `count` bytes at `unit`; requires HasRoom(count).
  void Push(const std::uint8_t* unit, std::size_t count);

  struct Unit {
    const std::uint8_t* bytes;
    std::size_t count;
  };
  // The oldest unit; requires !empty(). Its bytes are in the block when they lie in one piece
  // there, else copied into `scratch`, which must hold the largest unit pushed; either way they
  // stay valid until Pop.
  Unit Front(std::uint8_t* scratch) const;
  // Removes the oldest unit; requires !empty().
  void Pop();

 private:
  // Copies `count` bytes into the ring from `at` on, wrapping at its end, and returns the
  // position after them.
  std::size_t CopyIn(std::size_t at, const std::uint8_t* from, std::size_t count);
  void CopyOut(std::size_t at, std::uint8_t* to, std::size_t count) const;
  std::size_t Advance(std::size_t at, std::size_t count) const {
    return count < capacity_ - at ? at + count : at + count - capacity_;
  }

  NamedBufferPtr<std::uint8_t> block_;
  std::size_t capacity_ = 0;
  std::size_t readAt_ = 0;  // the oldest record's length
  std::size_t used_ = 0;
  std::size_t units_ = 0;
};

}  // namespace quillfen

#endif  // QUILLFEN_CAPTURE_INTERNAL_UNIT_QUEUE_H_
