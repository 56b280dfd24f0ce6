// A 64-bit host hands the filter addresses above 4 GiB: the output path, the start-time
// variable and the variable that receives the VideoClockBlock's address all live in memory
// placed there with VirtualAlloc, so that a pointer cut to 32 bits anywhere on the way (a LONG
// in place of a LONG_PTR, a DWORD store) misses its target and the test sees it. On 32-bit
// Windows there is no such address and the test is skipped.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "tests/windows/quillfen_chain.h"
#include "tests/windows/wine_test_files.h"

namespace quillfen {

namespace wine_test {

namespace {

constexpr SIZE_T kHighBytes = 0x10000;

// Committed read-write memory at the first free address tried above 4 GiB; null when none
// could be had.
void* AllocateAbove4GiB() {
  for (std::uint64_t at = 0x500000000ull; at < 0x7F0000000000ull; at *= 2) {
    void* block = VirtualAlloc(reinterpret_cast<void*>(static_cast<std::uintptr_t>(at)), kHighBytes,
                               MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (block != nullptr) return block;
  }
  return nullptr;
}

struct HighBlock {
  void* pointerVariable;  // pointer-sized: receives the VideoClockBlock's address
  LONGLONG startTime;
  char path[MAX_PATH];
};

TEST(HighAddressTest, PathStartTimeAndClockBlockAboveFourGiB) {
  if (sizeof(void*) < 8) GTEST_SKIP() << "a 32-bit process has no address above 4 GiB";
  void* memory = AllocateAbove4GiB();
  ASSERT_NE(memory, nullptr) << "no memory above 4 GiB";
  ASSERT_GE(std::uint64_t{reinterpret_cast<std::uintptr_t>(memory)} >> 32, 1u);
  auto* high = new (memory) HighBlock;

  const PcmSourceConfig sent = CountingSource(48000, 0.5, 9600);
  QuillfenChain chain(sent);
  ASSERT_EQ(chain.Built(), S_OK);
  ASSERT_EQ(chain.Graph().SetSyncSource(nullptr), S_OK);

  // A store of 32 bits would leave the pattern in the upper half.
  std::memset(&high->pointerVariable, 0xA5, sizeof high->pointerVariable);
  ASSERT_EQ(chain.Command(ControlCommand::kSetBitrate,
                          reinterpret_cast<LONG_PTR>(&high->pointerVariable), 11),
            S_OK);
  auto* videoTime = static_cast<volatile LONGLONG*>(high->pointerVariable);
  ASSERT_NE(std::uint64_t{reinterpret_cast<std::uintptr_t>(videoTime)} >> 32, 0xA5A5A5A5u);
  ASSERT_NE(videoTime, nullptr);

  ScratchFolder folder;
  ASSERT_FALSE(folder.Path().empty());
  const std::string asked = folder.Path() + "high.mp2";
  ASSERT_LT(asked.size(), sizeof high->path);
  std::memcpy(high->path, asked.c_str(), asked.size() + 1);
  high->startTime = -1;
  ASSERT_EQ(chain.Command(ControlCommand::kSetAudioMode, 1, 0), S_OK);
  REFERENCE_TIME before = 0;
  ASSERT_TRUE(SUCCEEDED(chain.Clock()->GetTime(&before)));
  ASSERT_EQ(chain.Command(ControlCommand::kStartOrStop, reinterpret_cast<LONG_PTR>(high->path),
                          reinterpret_cast<LONG_PTR>(&high->startTime)),
            S_OK);
  // The block the filter handed out is the one its clock follows during the capture: the first
  // video time of 10.5 s brings the clock 0.5 s past its time at the start.
  InterlockedExchange64(videoTime, 105000000);
  REFERENCE_TIME after = 0;
  EXPECT_EQ(chain.Clock()->GetTime(&after), S_OK);
  EXPECT_GE(after - before, 5000000);
  EXPECT_EQ(videoTime[1], 105000000);  // lastVideoTime, written by the clock

  ASSERT_EQ(chain.Graph().Run(), S_OK);
  ASSERT_EQ(chain.WaitUntilStreamed(), S_OK) << chain.Progress();
  ASSERT_EQ(chain.Graph().Stop(), S_OK);
  ASSERT_EQ(chain.StopCapture(), S_OK);

  // The extension was put in place in the high buffer, the first buffer's start time (0 for
  // this source) reached the high variable, and the file holds what was sent.
  EXPECT_EQ(std::string(high->path), folder.Path() + "high.wav");
  EXPECT_EQ(high->startTime, 0);
  unsigned rate = 0;
  std::string problem;
  const std::string data = WavData(ReadWholeFile(high->path), &rate, &problem);
  EXPECT_EQ(problem, "");
  EXPECT_EQ(rate, 48000u);
  EXPECT_TRUE(data == std::string(sent.data.begin(), sent.data.end()));
  high->~HighBlock();
  EXPECT_TRUE(VirtualFree(memory, 0, MEM_RELEASE));
}

}  // namespace

}  // namespace wine_test

}  // namespace quillfen
