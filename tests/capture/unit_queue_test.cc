// The write-behind queue's ring against a plain queue of strings: long random runs of pushes
// and pops over a small block, so that records, their lengths included, wrap around its end
// in every way; each unit comes out whole, in order, and the room it tells is the room there is.
#include "capture/internal/unit_queue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <random>
#include <string>
#include <vector>

namespace quillfen {

namespace {

constexpr std::size_t kHeader = UnitQueue::kRecordHeaderBytes;

class UnitQueueModel : public ::testing::TestWithParam<std::size_t> {};

TEST_P(UnitQueueModel, GivesBackEveryUnitWholeAndInOrder) {
  const std::size_t capacity = GetParam();
  UnitQueue queue;
  ASSERT_TRUE(queue.Allocate(capacity, AllocateNamedBuffer, "test_queue"));
  std::deque<std::string> model;
  std::size_t modelBytes = 0;
  std::vector<std::uint8_t> scratch(capacity);
  std::mt19937 random(static_cast<unsigned>(capacity));
  int copied = 0;
  int serial = 0;
  for (int step = 0; step < 20000; ++step) {
    const std::size_t count = random() % (capacity / 2);
    const bool room = modelBytes + kHeader + count <= capacity;
    ASSERT_EQ(queue.HasRoom(count), room) << "step " << step;
    if (room && random() % 2 == 0) {
      std::string unit(count, '\0');
      for (char& b : unit) b = static_cast<char>(serial++);
      queue.Push(reinterpret_cast<const std::uint8_t*>(unit.data()), unit.size());
      model.push_back(unit);
      modelBytes += kHeader + count;
    } else if (!model.empty()) {
      const UnitQueue::Unit front = queue.Front(scratch.data());
      if (front.bytes == scratch.data()) ++copied;
      ASSERT_EQ(std::string(reinterpret_cast<const char*>(front.bytes), front.count), model.front())
          << "step " << step;
      queue.Pop();
      modelBytes -= kHeader + model.front().size();
      model.pop_front();
    }
    ASSERT_EQ(queue.units(), model.size());
    ASSERT_EQ(queue.usedBytes(), modelBytes);
    ASSERT_EQ(queue.empty(), model.empty());
  }
  EXPECT_GT(copied, 0) << "no unit ran past the end of the block";
}

INSTANTIATE_TEST_SUITE_P(Capacities, UnitQueueModel, ::testing::Values(17, 64, 1000, 4099));

TEST(UnitQueue, AnEmptyQueueTakesItsLargestUnitInOnePiece) {
  UnitQueue queue;
  ASSERT_TRUE(queue.Allocate(100, AllocateNamedBuffer, "test_queue"));
  const std::string small(30, 'a');
  const std::string large(96, 'b');
  EXPECT_TRUE(queue.CanEverHold(96));
  EXPECT_FALSE(queue.CanEverHold(97));
  queue.Push(reinterpret_cast<const std::uint8_t*>(small.data()), small.size());
  EXPECT_FALSE(queue.HasRoom(large.size()));
  queue.Pop();
  // Emptied, the ring starts again at its beginning: the unit lies in the block, not copied.
  ASSERT_TRUE(queue.HasRoom(large.size()));
  queue.Push(reinterpret_cast<const std::uint8_t*>(large.data()), large.size());
  std::vector<std::uint8_t> scratch(100);
  const UnitQueue::Unit front = queue.Front(scratch.data());
  EXPECT_NE(front.bytes, scratch.data());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(front.bytes), front.count), large);
}

TEST(UnitQueue, WithoutItsBlockItHoldsNothing) {
  UnitQueue queue;
  auto refuse = [](std::size_t, const char*) -> void* { return nullptr; };
  EXPECT_FALSE(queue.Allocate(100, refuse, "test_queue"));
  EXPECT_EQ(queue.capacity(), 0u);
  EXPECT_FALSE(queue.HasRoom(0));
  EXPECT_FALSE(queue.Allocate(kHeader, AllocateNamedBuffer, "test_queue"));
}

}  // namespace

}  // namespace quillfen
