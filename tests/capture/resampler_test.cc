#include "capture/resampler.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "capture/internal/resampler_kernels.h"
#include "capture_test_support.h"
#include "tests/support/kernel_builds.h"

namespace quillfen {

namespace {

using capture_test::PairsToBytes;

// Collects every converted sample, frame by frame.
class CollectingSink : public FrameSink {
 public:
  void TakeFrame(const std::int16_t (&frame)[2][kSamplesPerFrame]) override {
    ++frames;
    for (int i = 0; i < kSamplesPerFrame; ++i) {
      left.push_back(frame[0][i]);
      right.push_back(frame[1][i]);
    }
  }
  // Appends the samples of the incomplete frame still being assembled.
  void TakeRest(const FrameAssembly& a) {
    for (int i = 0; i < a.frameFill; ++i) {
      left.push_back(a.frameSamples[0][i]);
      right.push_back(a.frameSamples[1][i]);
    }
  }
  int frames = 0;
  std::vector<std::int16_t> left, right;
};

// The converter and the frame it fills, in the start state of a capture.
struct Intake {
  Intake() {
    ResetResampler(converter);
    ResetFrameAssembly(frames);
  }
  ResamplerState converter;
  FrameAssembly frames;
};

// Feeds `interleaved` in buffers of the given pair counts (cycled until all is used), through
// ConvertPairs or, when given, one build of the bulk loop.
CollectingSink Convert(Intake& a, const std::vector<std::int16_t>& interleaved,
                       const std::vector<int>& division, const ResamplerKernels* build = nullptr) {
  const std::vector<std::uint8_t> bytes = PairsToBytes(interleaved);
  const int total = static_cast<int>(interleaved.size() / 2);
  CollectingSink sink;
  int done = 0;
  for (std::size_t k = 0; done < total; ++k) {
    const int n = std::min(division[k % division.size()], total - done);
    if (build == nullptr) {
      ConvertPairs(a.converter, bytes.data() + 4 * done, n, a.frames, sink);
    } else {
      ConvertPairsWith(*build, a.converter, bytes.data() + 4 * done, n, a.frames, sink);
    }
    done += n;
  }
  return sink;
}

// The direct form of the converter: output k lies k x kResampleStep / 2^30 pairs after the
// first input pair.
std::vector<std::int16_t> DirectConversion(const std::vector<std::int16_t>& interleaved,
                                           int channel, int outputs) {
  std::vector<std::int16_t> out;
  const std::size_t pairs = interleaved.size() / 2;
  for (int k = 0; k < outputs; ++k) {
    const std::uint64_t at = static_cast<std::uint64_t>(k) * kResampleStep;
    const std::size_t i = static_cast<std::size_t>(at >> 30);
    const auto weight = static_cast<std::uint32_t>((at & (kPhaseOne - 1)) >> 14);
    if (i + 1 >= pairs) break;
    const auto c = static_cast<std::size_t>(channel);
    out.push_back(InterpolateSample(interleaved[2 * i + c], interleaved[2 * (i + 1) + c], weight));
  }
  return out;
}

class DivisionTest : public ::testing::TestWithParam<std::vector<int>> {};

TEST_P(DivisionTest, OneSecondGivesExactly44100SamplesHoweverDivided) {
  const std::vector<std::int16_t> input = capture_test::StereoTone(48000);
  Intake a;
  CollectingSink sink = Convert(a, input, GetParam());
  EXPECT_EQ(sink.frames * kSamplesPerFrame + a.frames.frameFill, 44100);
  EXPECT_EQ(sink.frames, 38);
  EXPECT_EQ(a.converter.resamplePosition, 1);
  EXPECT_EQ(a.converter.resamplePhase, 2400u);
  EXPECT_EQ(a.converter.lastInputPair[0], input[2 * 47999]);
  EXPECT_EQ(a.converter.lastInputPair[1], input[2 * 47999 + 1]);

  sink.TakeRest(a.frames);
  // The last output sits past input pair 47999's predecessor; the direct form covers all of
  // them but the ones that need pair 48000.
  const std::vector<std::int16_t> left = DirectConversion(input, 0, 44100);
  const std::vector<std::int16_t> right = DirectConversion(input, 1, 44100);
  ASSERT_GE(left.size(), 44099u);
  for (std::size_t k = 0; k < left.size(); ++k) {
    ASSERT_EQ(sink.left[k], left[k]) << "output " << k;
    ASSERT_EQ(sink.right[k], right[k]) << "output " << k;
  }
}

INSTANTIATE_TEST_SUITE_P(Divisions, DivisionTest,
                         ::testing::Values(std::vector<int>{48000},  // one buffer
                                           std::vector<int>{960},    // 20 ms buffers
                                           std::vector<int>{1},      // pair by pair
                                           std::vector<int>{1, 2, 3, 1151, 7, 4096},
                                           std::vector<int>{333, 0, 17}));  // empty buffers too

TEST(Resampler, RandomDivisionsGiveTheSameSamples) {
  const std::vector<std::int16_t> input = capture_test::StereoTone(20000, 440.0, 12345.0, 32000.0);
  Intake whole;
  CollectingSink reference = Convert(whole, input, {20000});
  reference.TakeRest(whole.frames);

  std::mt19937 random(7);
  std::vector<int> division;
  for (int i = 0; i < 100; ++i) division.push_back(static_cast<int>(random() % 500));
  division.push_back(1);
  Intake pieces;
  CollectingSink divided = Convert(pieces, input, division);
  divided.TakeRest(pieces.frames);
  EXPECT_EQ(divided.left, reference.left);
  EXPECT_EQ(divided.right, reference.right);
}

// Noise over the whole 16-bit range, with runs of the extreme values side by side, in long
// buffers and short ones, through every build of the bulk loop that runs here (the AVX-512 one
// makes eight instants at a time, the last ones of a buffer or a frame one by one): every sample
// the direct form's, and the state after the last buffer the same.
TEST(Resampler, FullRangeNoiseMatchesTheDirectFormHoweverDividedInEveryBuild) {
  std::mt19937 random(2026);
  std::vector<std::int16_t> input(2 * 30000);
  for (std::size_t i = 0; i < input.size(); ++i) {
    const bool extreme = (i / 64) % 5 == 0;
    input[i] = extreme ? static_cast<std::int16_t>((random() & 1) != 0 ? 32767 : -32768)
                       : static_cast<std::int16_t>(random());
  }
  const std::vector<std::int16_t> left = DirectConversion(input, 0, 30000);
  const std::vector<std::int16_t> right = DirectConversion(input, 1, 30000);
  ASSERT_EQ(qf_test::KernelOrderProblem(ResamplerKernelBuilds()), "");
  for (const ResamplerKernels& build : qf_test::RunnableBuilds(ResamplerKernelBuilds())) {
    Intake scalar;
    Convert(scalar, input, {30000}, &ResamplerKernelBuilds().front());
    for (const std::vector<int>& division :
         {std::vector<int>{30000}, std::vector<int>{4096, 1, 17, 9, 10, 11},
          std::vector<int>{19}}) {
      SCOPED_TRACE(testing::Message() << build.name << ", buffers of " << division[0]);
      Intake a;
      CollectingSink sink = Convert(a, input, division, &build);
      EXPECT_EQ(a.converter.resamplePosition, scalar.converter.resamplePosition);
      EXPECT_EQ(a.converter.resamplePhase, scalar.converter.resamplePhase);
      EXPECT_EQ(a.frames.frameFill, scalar.frames.frameFill);
      sink.TakeRest(a.frames);
      ASSERT_GE(sink.left.size(), left.size());
      for (std::size_t k = 0; k < left.size(); ++k) {
        ASSERT_EQ(sink.left[k], left[k]) << "output " << k;
        ASSERT_EQ(sink.right[k], right[k]) << "output " << k;
      }
    }
  }
}

TEST(Resampler, FirstOutputsLieAtTheStatedPositions) {
  // Pair i holds i x 64 on the left, so the weight shows in the output.
  std::vector<std::int16_t> input;
  for (int i = 0; i < 8; ++i) {
    input.push_back(static_cast<std::int16_t>(i * 65536 / 1024));
    input.push_back(0);
  }
  Intake a;
  CollectingSink sink = Convert(a, input, {8});
  sink.TakeRest(a.frames);
  ASSERT_GE(sink.left.size(), 4u);
  // Positions 0, 1.0884, 2.1769, 3.2653: weights 0, 5795, 11591, 17387 of 65536 over a step
  // of 64 per pair.
  EXPECT_EQ(sink.left[0], 0);
  EXPECT_EQ(sink.left[1], 64 + (64 * 5795 >> 16));
  EXPECT_EQ(sink.left[2], 128 + (64 * 11591 >> 16));
  EXPECT_EQ(sink.left[3], 192 + (64 * 17387 >> 16));
}

TEST(Resampler, ConstantInputStaysConstant) {
  for (const std::int16_t value : {static_cast<std::int16_t>(-32768), static_cast<std::int16_t>(-1),
                                   static_cast<std::int16_t>(0), static_cast<std::int16_t>(12345),
                                   static_cast<std::int16_t>(32767)}) {
    Intake a;
    // The first output interpolates from the zero "last pair" of the start state only at
    // weight 0, i.e. it is pair 0 itself.
    CollectingSink sink = Convert(a, std::vector<std::int16_t>(2 * 5000, value), {777});
    sink.TakeRest(a.frames);
    for (std::size_t k = 0; k < sink.left.size(); ++k) {
      ASSERT_EQ(sink.left[k], value) << k;
      ASSERT_EQ(sink.right[k], value) << k;
    }
  }
}

TEST(Resampler, ExtremeNeighboursInterpolateBetweenThemForEveryWeight) {
  for (std::uint32_t w = 0; w <= 65536; ++w) {
    const int up = InterpolateSample(-32768, 32767, w);
    const int down = InterpolateSample(32767, -32768, w);
    ASSERT_GE(up, -32768);
    ASSERT_LE(up, 32767);
    ASSERT_GE(down, -32768);
    ASSERT_LE(down, 32767);
    // floor((later - earlier) x w / 65536), exactly.
    ASSERT_EQ(up, -32768 + static_cast<int>((65535LL * w) >> 16)) << w;
    ASSERT_EQ(down, 32767 + static_cast<int>((-65535LL * w) >> 16)) << w;
  }
  EXPECT_EQ(InterpolateSample(-32768, 32767, 65536), 32767);
  EXPECT_EQ(InterpolateSample(32767, -32768, 65536), -32768);
  EXPECT_EQ(InterpolateSample(0, -1, 1), -1);  // rounds toward negative infinity
  EXPECT_EQ(InterpolateSample(0, 1, 65535), 0);
}

TEST(Resampler, ABufferWithoutWholePairsChangesNothing) {
  Intake a;
  const std::vector<std::uint8_t> bytes = PairsToBytes(capture_test::StereoTone(10));
  CollectingSink sink;
  ConvertPairs(a.converter, bytes.data(), 10, a.frames, sink);
  const Intake before = a;
  ConvertPairs(a.converter, bytes.data(), 0, a.frames, sink);
  EXPECT_EQ(a.converter.resamplePosition, before.converter.resamplePosition);
  EXPECT_EQ(a.converter.resamplePhase, before.converter.resamplePhase);
  EXPECT_EQ(a.frames.frameFill, before.frames.frameFill);
  EXPECT_EQ(a.converter.lastInputPair[0], before.converter.lastInputPair[0]);
  EXPECT_EQ(a.converter.lastInputPair[1], before.converter.lastInputPair[1]);
}

}  // namespace

}  // namespace quillfen
