/*
 * Checks that a new named buffer is zeroed throughout and that releasing it nulls the caller's
 * pointer.
 */
#include "common/named_buffer.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace quillfen {

namespace {

TEST(NamedBuffer, IsZeroFilledAndReleaseClearsTheHolder) {
  auto* block = static_cast<std::uint8_t*>(AllocateNamedBuffer(8192, "alloc"));
  ASSERT_NE(block, nullptr);
  // ASSERT stops at the first nonzero byte instead of reporting thousands.
  for (int i = 0; i < 8192; ++i) ASSERT_EQ(block[i], 0) << i;
  ReleaseNamedBuffer(block);
  EXPECT_EQ(block, nullptr);
  ReleaseNamedBuffer(block);  // releasing an empty holder does nothing
  EXPECT_EQ(block, nullptr);
}

}  // namespace

}  // namespace quillfen
