// The host's checks of a capture: FrameCounter against the filter's own converter and frame
// assembly run on the same pairs (the count must be that of the frames the filter hands on,
// after every buffer, however the input is divided), and the walk over a written Layer II file.
#include "tools/capture/capture_check.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "capture/frame_assembly.h"
#include "capture/resampler.h"
#include "tests/support/scratch_dir.h"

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

// A Layer II file made of frame headers at the bit-rate indices given (each frame filled out to
// its length with the header's padding bit), then `tail` bytes.
struct MpaFileCase {
  const char* name;
  std::vector<int> indices;  // bit-rate index of each frame; a frame whose index is < 0 is
                             // two zero bytes instead, where a header must start
  std::vector<std::uint8_t> tail;
  bool cutLastFrame;  // the last frame one byte short
  std::uint64_t frames;
  int bitrateKbps;
  std::string problem;  // "@" stands for the offset where the walk stops
};

constexpr int kKbps[16] = {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0};

class InspectMpaFileTest : public testing::TestWithParam<MpaFileCase> {};

TEST_P(InspectMpaFileTest, WalksTheFramesAndNamesTheFirstProblem) {
  const MpaFileCase& c = GetParam();
  std::vector<std::uint8_t> bytes;
  for (std::size_t f = 0; f < c.indices.size(); ++f) {
    const int index = c.indices[f];
    if (index < 0) {
      bytes.push_back(0);
      bytes.push_back(0);
      continue;
    }
    const int padding = static_cast<int>(f % 3 == 1);
    const std::size_t length =
        index > 0 && index < 15 ? static_cast<std::size_t>(144000 * kKbps[index] / 44100 + padding)
                                : 4;
    const std::size_t begin = bytes.size();
    bytes.resize(begin + length, 0x55);
    bytes[begin] = 0xFF;
    bytes[begin + 1] = 0xFD;
    bytes[begin + 2] = static_cast<std::uint8_t>(index << 4 | padding << 1);
    bytes[begin + 3] = 0x44;
  }
  if (c.cutLastFrame) bytes.pop_back();
  bytes.insert(bytes.end(), c.tail.begin(), c.tail.end());
  qf_test::ScratchDir dir;
  const std::string path = dir.File("take.mpa");
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  // An empty vector's data() may be null, which fwrite must not be given.
  if (!bytes.empty()) {
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
  }
  std::fclose(f);

  const CaptureFileReport report = InspectMpaFile(path);
  EXPECT_TRUE(report.readable);
  EXPECT_EQ(report.fileBytes, bytes.size());
  EXPECT_EQ(report.frames, c.frames);
  EXPECT_EQ(report.bitrateKbps, c.bitrateKbps);
  // The walk stops after its last whole frame, at the first byte that is not a whole frame's.
  std::uint64_t whole = 0;
  for (std::uint64_t seen = 0; seen < c.frames; ++seen) {
    const std::uint8_t rate = bytes[static_cast<std::size_t>(whole) + 2];
    whole += static_cast<std::uint64_t>(144000 * kKbps[rate >> 4] / 44100 + ((rate >> 1) & 1));
  }
  EXPECT_EQ(report.wholeBytes, whole);
  std::string problem = c.problem;
  if (const std::size_t at = problem.find('@'); at != std::string::npos) {
    problem.replace(at, 1, std::to_string(whole));
  }
  EXPECT_EQ(report.problem, problem);
}

std::vector<int> Frames(std::size_t count, int index) { return std::vector<int>(count, index); }

std::vector<int> Then(std::vector<int> a, const std::vector<int>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// 200 frames of 731 or 732 bytes make 146 KB: the walk crosses its read buffer's refills.
INSTANTIATE_TEST_SUITE_P(
    Files, InspectMpaFileTest,
    testing::Values(
        MpaFileCase{"Empty", {}, {}, false, 0, 0, ""},
        MpaFileCase{"WholeFrames", Frames(200, 11), {}, false, 200, 224, ""},
        MpaFileCase{
            "FirstFrameGivesTheRate", Then(Frames(1, 8), Frames(150, 14)), {}, false, 151, 128, ""},
        MpaFileCase{"LastFrameCutShort",
                    Frames(200, 11),
                    {},
                    true,
                    199,
                    224,
                    "the last frame is cut short"},
        MpaFileCase{"ThreeBytesAfterTheLastFrame",
                    Frames(150, 11),
                    {0xFF, 0xFD, 0xB0},
                    false,
                    150,
                    224,
                    "no frame header at byte @"},
        MpaFileCase{"NoHeaderWhereOneMustStart",
                    Then(Frames(100, 11), {-1}),
                    {},
                    false,
                    100,
                    224,
                    "no frame header at byte @"},
        MpaFileCase{"ForbiddenRateIndex",
                    Then(Frames(120, 11), {15}),
                    {},
                    false,
                    120,
                    224,
                    "a frame header with bit-rate index 15"},
        MpaFileCase{
            "FreeFormatIndex", {0}, {}, false, 0, 0, "a frame header with bit-rate index 0"}),
    [](const testing::TestParamInfo<MpaFileCase>& p) { return p.param.name; });

TEST(InspectMpaFileErrorTest, AMissingFileCannotBeReadBack) {
  qf_test::ScratchDir dir;
  const CaptureFileReport report = InspectMpaFile(dir.File("none.mpa"));
  EXPECT_FALSE(report.readable);
  EXPECT_EQ(report.problem, "it cannot be read back");
}

}  // namespace

}  // namespace quillfen
