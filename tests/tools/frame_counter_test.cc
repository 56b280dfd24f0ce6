// FrameCounter against the filter's own converter and frame assembly run on the same pairs:
// the count must be that of the frames the filter hands on, after every buffer, however the
// input is divided.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "capture/frame_assembly.h"
#include "capture/resampler.h"
#include "tools/capture/capture_check.h"

namespace quillfen {

namespace {

class CountingSink : public FrameSink {
 public:
  void TakeFrame(const std::int16_t (&)[2][kSamplesPerFrame]) override { ++frames; }
  std::uint64_t frames = 0;
};

struct Division {
  const char* name;
  std::vector<int> sizes;  // pair counts of successive buffers, cycled
  int totalPairs;
};

class FrameCounterTest : public testing::TestWithParam<Division> {};

TEST_P(FrameCounterTest, CountsTheConvertersFramesAfterEveryBuffer) {
  const Division& d = GetParam();
  // The converter reads the samples but its output instants do not depend on them; silence
  // stands for any input.
  int largest = 0;
  for (int n : d.sizes) largest = n > largest ? n : largest;
  const std::vector<std::uint8_t> bytes(4 * static_cast<std::size_t>(largest) + 4, 0);
  ResamplerState converter;
  ResetResampler(converter);
  FrameAssembly assembly;
  ResetFrameAssembly(assembly);
  CountingSink sink;
  FrameCounter counter;
  int done = 0;
  for (std::size_t k = 0; done < d.totalPairs; ++k) {
    const int n = std::min(d.sizes[k % d.sizes.size()], d.totalPairs - done);
    ConvertPairs(converter, bytes.data(), n, assembly, sink);
    counter.Add(bytes.data(), static_cast<std::size_t>(n));
    done += n;
    ASSERT_EQ(counter.frames(), sink.frames) << "after " << done << " pairs";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Divisions, FrameCounterTest,
    testing::Values(Division{"OnePairAtATime", {1}, 30000},
                    Division{"EmptyBuffersBetween", {0, 3, 0, 0, 7}, 20000},
                    Division{"SmallUneven", {1, 2, 3, 5, 8, 13, 21}, 40000},
                    Division{"AroundAFrame", {1253, 1254, 1255, 1151, 1152}, 200000},
                    Division{"OddLarge", {4093, 65537, 17}, 2000000},
                    Division{"OneSecondBuffers", {48000}, 48000 * 20},
                    Division{"OneBuffer", {3000001}, 3000001}),
    [](const testing::TestParamInfo<Division>& p) { return p.param.name; });

// 48000 pairs make 44100 samples; the step is rounded up by 0.054 units of 2^-30, so over 10^5 s
// (4.8e9 pairs, past every 32-bit count) the converter falls one sample short of 4.41e9, which
// costs a frame here. In one buffer and in one-second buffers, the same count.
TEST(FrameCounterLimitsTest, LongInputsKeepTheConvertersRatio) {
  FrameCounter hour;
  hour.Add(nullptr, 3600 * 48000);
  EXPECT_EQ(hour.frames(), 3600 * 44100 / kSamplesPerFrame);
  constexpr std::uint64_t kSeconds = 100000;
  FrameCounter whole;
  whole.Add(nullptr, kSeconds * 48000);
  EXPECT_EQ(whole.frames(), (kSeconds * 44100 - 1) / kSamplesPerFrame);
  FrameCounter pieces;
  for (std::uint64_t s = 0; s < kSeconds; ++s) pieces.Add(nullptr, 48000);
  EXPECT_EQ(pieces.frames(), whole.frames());
}

TEST(FrameCounterLimitsTest, PairsForOneFrameIsWhereTheConverterCompletesItsFirst) {
  const std::vector<std::uint8_t> pair(4, 0);
  ResamplerState converter;
  ResetResampler(converter);
  FrameAssembly assembly;
  ResetFrameAssembly(assembly);
  CountingSink sink;
  std::uint64_t pairs = 0;
  while (sink.frames == 0) {
    ConvertPairs(converter, pair.data(), 1, assembly, sink);
    ++pairs;
  }
  EXPECT_EQ(PairsForOneFrame(), pairs);
}

}  // namespace

}  // namespace quillfen
