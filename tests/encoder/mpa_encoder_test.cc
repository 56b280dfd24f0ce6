// The encoder from open to close: the stream's frames, their geometry and structure, how they
// are handed on, the failures of the open, and streams one after another.
#include "encoder/mpa_encoder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "encoder/internal/mpa_encoder_state.h"
#include "tests/encoder/encoder_test_support.h"
#include "tests/encoder/frame_payload.h"
#include "tests/support/mpa_stream.h"

namespace quillfen {

namespace {

using encoder_test::EncodedStream;
using encoder_test::FillToneFrame;
using encoder_test::LogCapture;
using encoder_test::ReadFramePayload;
using encoder_test::StereoFrame;

// One frame of a stream as the independent parsers read it: the framing (tests/support) and
// the payload (frame_payload.h).
struct ParsedFrame {
  std::string error;  // empty when the frame is sound
  int bitrateIndex = 0;
  int padding = 0;
  std::size_t length = 0;  // bytes
};

// Every frame of a stream, which must hold whole frames only; a stream that breaks off ends
// with an entry that carries the framing's problem.
std::vector<ParsedFrame> ParseStream(const std::string& stream) {
  const qf_test::MpaStream parsed = qf_test::ParseMpaStream(stream);
  std::vector<ParsedFrame> frames;
  for (const qf_test::MpaFrame& f : parsed.frames) {
    ParsedFrame frame;
    frame.bitrateIndex = f.bitrateIndex;
    frame.padding = f.padded ? 1 : 0;
    frame.length = f.length;
    frame.error = ReadFramePayload(stream.substr(f.offset, f.length), f.bitrateIndex).problem;
    frames.push_back(frame);
  }
  if (!parsed.problem.empty()) frames.push_back({parsed.problem});
  return frames;
}

// Runs one stream of `frames` frames of the tone signal (starting at frame `first`) into
// `output`; returns the running bit count after each frame.
std::vector<std::int32_t> Capture(MpaEncoder& encoder, EncodedStream& output, int bitrateIndex,
                                  int frames, int first = 0) {
  std::vector<std::int32_t> counts;
  if (encoder.OpenEncoder(bitrateIndex, output) != 0) {
    ADD_FAILURE() << "open failed";
    return counts;
  }
  StereoFrame frameStore = {};
  StereoFrame* const frame = &frameStore;
  for (int n = 0; n < frames; ++n) {
    FillToneFrame(*frame, first + n);
    counts.push_back(encoder.EncodeFrame(*frame));
  }
  encoder.CloseEncoder();
  return counts;
}

TEST(MpaEncoderTest, At224kbpsFramesFollowTheSlotAccount) {
  DiagnosticLog log;
  MpaEncoder encoder(log);
  EncodedStream output;
  ASSERT_EQ(encoder.OpenEncoder(11, output), 0);
  EXPECT_TRUE(output.stream.empty());

  const int kPadding[14] = {0, 1, 0, 1, 0, 1, 0, 0, 1, 0, 1, 0, 1, 0};
  StereoFrame frameStore = {};
  StereoFrame* const frame = &frameStore;
  std::int32_t before = 0;
  for (int n = 0; n < 14; ++n) {
    FillToneFrame(*frame, n);
    const std::int32_t after = encoder.EncodeFrame(*frame);
    EXPECT_EQ(after - before, (731 + kPadding[n]) * 8) << n;
    // Handed on whole, at once.
    ASSERT_EQ(output.frameLengths.size(), static_cast<std::size_t>(n) + 1);
    EXPECT_EQ(output.frameLengths.back(), static_cast<std::size_t>(731 + kPadding[n])) << n;
    before = after;
  }
  encoder.CloseEncoder();
  EXPECT_FALSE(encoder.isOpen());

  const std::string stream = output.stream;
  ASSERT_EQ(stream.size(), 2u * 5120u);
  EXPECT_EQ(stream.substr(0, 4), std::string("\xFF\xFD\xB0\x04", 4));
  EXPECT_EQ(stream.substr(731, 4), std::string("\xFF\xFD\xB2\x04", 4));
  const std::vector<ParsedFrame> frames = ParseStream(stream);
  ASSERT_EQ(frames.size(), 14u);
  std::size_t seven = 0;
  for (std::size_t n = 0; n < 14; ++n) {
    EXPECT_EQ(frames[n].error, "") << n;
    EXPECT_EQ(frames[n].padding, kPadding[n]) << n;
    if (n < 7) seven += frames[n].length;
  }
  EXPECT_EQ(seven, 5120u);
}

TEST(MpaEncoderTest, At64kbpsNearlyEveryFrameIsPadded) {
  DiagnosticLog log;
  MpaEncoder encoder(log);
  EncodedStream output;
  Capture(encoder, output, 4, 50);
  const std::vector<ParsedFrame> frames = ParseStream(output.stream);
  ASSERT_EQ(frames.size(), 50u);
  EXPECT_EQ(frames[0].padding, 1);
  EXPECT_EQ(frames[0].length, 209u);
  int padded = 0;
  for (const ParsedFrame& f : frames) {
    EXPECT_EQ(f.error, "");
    padded += f.padding;
  }
  EXPECT_GE(padded, 48);
  EXPECT_LT(padded, 50);
}

class EveryBitrateTest : public ::testing::TestWithParam<int> {};

TEST_P(EveryBitrateTest, FramesAreSoundAndOfTheirLength) {
  const int index = GetParam();
  DiagnosticLog log;
  MpaEncoder encoder(log);
  EncodedStream output;
  const std::vector<std::int32_t> counts = Capture(encoder, output, index, 12);
  const std::string& stream = output.stream;
  const std::vector<ParsedFrame> frames = ParseStream(stream);
  ASSERT_EQ(frames.size(), 12u);
  std::size_t total = 0;
  for (const ParsedFrame& f : frames) {
    EXPECT_EQ(f.error, "");
    EXPECT_EQ(f.bitrateIndex, index);
    EXPECT_EQ(f.length, qf_test::Layer2FrameBytes(index, f.padding == 1));
    total += f.length;
  }
  EXPECT_EQ(stream.size(), total);
  EXPECT_EQ(static_cast<std::size_t>(counts.back()), 8 * total);
}

INSTANTIATE_TEST_SUITE_P(Indexes, EveryBitrateTest, ::testing::Range(1, 15));

TEST(MpaEncoderTest, SilenceGivesSoundFrames) {
  DiagnosticLog log;
  MpaEncoder encoder(log);
  EncodedStream output;
  ASSERT_EQ(encoder.OpenEncoder(11, output), 0);
  StereoFrame frameStore = {};
  StereoFrame* const frame = &frameStore;
  std::memset(frame, 0, sizeof *frame);
  for (int n = 0; n < 5; ++n) encoder.EncodeFrame(*frame);
  encoder.CloseEncoder();
  const std::vector<ParsedFrame> frames = ParseStream(output.stream);
  ASSERT_EQ(frames.size(), 5u);
  for (const ParsedFrame& f : frames) EXPECT_EQ(f.error, "");
}

TEST(MpaEncoderTest, StreamWithoutAFrameHandsOnNothing) {
  DiagnosticLog log;
  MpaEncoder encoder(log);
  EncodedStream output;
  Capture(encoder, output, 11, 0);
  EXPECT_EQ(output.stream, "");
  EXPECT_TRUE(output.frameLengths.empty());
}

TEST(MpaEncoderTest, EncodeWhileClosedDoesNothing) {
  DiagnosticLog log;
  MpaEncoder encoder(log);
  StereoFrame frameStore = {};
  StereoFrame* const frame = &frameStore;
  FillToneFrame(*frame, 0);
  EXPECT_EQ(encoder.EncodeFrame(*frame), 0);
  encoder.CloseEncoder();
  EXPECT_FALSE(encoder.isOpen());
  EncodedStream output;
  Capture(encoder, output, 11, 1);  // and a closed stream's output is not used again
  encoder.EncodeFrame(*frame);
  EXPECT_EQ(output.frameLengths.size(), 1u);
}

bool HoldsNoBuffer(const MpaEncoderState* st) {
  return st != nullptr && st->sbSample == nullptr && st->winQue == nullptr &&
         st->subband == nullptr && st->winBuf == nullptr && st->config.allocationTable == nullptr &&
         st->writer.data == nullptr && st->output == nullptr;
}

TEST(MpaEncoderTest, BitrateIndexOutsideOneToFourteenIsRefused) {
  for (int index : {0, 15, -1, 16}) {
    LogCapture logged;
    MpaEncoder encoder(logged.log);
    EncodedStream output;
    EXPECT_EQ(encoder.OpenEncoder(index, output), -1) << index;
    EXPECT_FALSE(encoder.isOpen());
    EXPECT_TRUE(HoldsNoBuffer(encoder.state()));
    char expected[128];
    std::snprintf(expected, sizeof expected, kBadBitrateMessage, index);
    EXPECT_EQ(logged.Text(), expected);
  }
}

// The one buffer name that the allocator below refuses.
thread_local const char* refusedBuffer = nullptr;

void* RefuseOne(std::size_t size, const char* name) {
  if (refusedBuffer != nullptr && std::strcmp(name, refusedBuffer) == 0) return nullptr;
  return AllocateNamedBuffer(size, name);
}

class MissingBufferTest : public ::testing::TestWithParam<const char*> {};

TEST_P(MissingBufferTest, OpenFailsAndReleasesWhatItObtained) {
  LogCapture logged;
  MpaEncoder encoder(logged.log, RefuseOne);
  refusedBuffer = GetParam();
  EncodedStream refused;
  EXPECT_EQ(encoder.OpenEncoder(11, refused), -1);
  EXPECT_TRUE(HoldsNoBuffer(encoder.state()));
  refusedBuffer = nullptr;
  EncodedStream output;
  const std::vector<std::int32_t> counts = Capture(encoder, output, 11, 2);
  EXPECT_EQ(ParseStream(output.stream).size(), 2u);
  EXPECT_EQ(refused.stream, "");
  char expected[128];
  std::snprintf(expected, sizeof expected, kNoBufferMessage, GetParam());
  EXPECT_EQ(logged.Text(), expected);
}

INSTANTIATE_TEST_SUITE_P(Buffers, MissingBufferTest,
                         ::testing::Values("sb_sample", "Win_que", "subband", "win_buf", "buffer",
                                           "alloc"),
                         [](const auto& param) { return std::string(param.param); });

TEST(MpaEncoderTest, StreamsInARowAreIndependent) {
  DiagnosticLog log;
  MpaEncoder encoder(log);
  EncodedStream firstOutput;
  Capture(encoder, firstOutput, 11, 10);
  const std::string first = firstOutput.stream;
  EncodedStream secondOutput;
  Capture(encoder, secondOutput, 11, 10);
  const std::string second = secondOutput.stream;
  EXPECT_EQ(firstOutput.stream, first);  // nothing more reached the first stream's output

  for (const std::string* stream : {&first, &second}) {
    const std::vector<ParsedFrame> frames = ParseStream(*stream);
    ASSERT_EQ(frames.size(), 10u);
    for (const ParsedFrame& f : frames) EXPECT_EQ(f.error, "");
  }
  // Every stream starts afresh, the filterbank and model histories included: the same frames
  // give the same bytes, however many streams this encoder wrote before.
  EXPECT_EQ(second, first);

  // A second encoder has histories of its own: its first stream is the first one again.
  DiagnosticLog otherLog;
  MpaEncoder other(otherLog);
  EncodedStream otherOutput;
  Capture(other, otherOutput, 11, 10);
  EXPECT_EQ(otherOutput.stream, first);
}

TEST(MpaEncoderTest, EncodersInTwoThreadsShareNothing) {
  // Each encoder holds its own histories; the tables they share are constant. Two captures
  // running side by side give the streams they give one after the other in fresh encoders.
  auto run = [](EncodedStream* output, int bitrateIndex, int first) {
    DiagnosticLog log;
    MpaEncoder encoder(log);
    Capture(encoder, *output, bitrateIndex, 20, first);
  };
  EncodedStream a, b, aAlone, bAlone;
  std::thread ta(run, &a, 11, 0);
  std::thread tb(run, &b, 8, 50);
  ta.join();
  tb.join();
  run(&aAlone, 11, 0);
  run(&bAlone, 8, 50);
  EXPECT_EQ(a.stream, aAlone.stream);
  EXPECT_EQ(b.stream, bAlone.stream);
}

TEST(MpaEncoderTest, ReopeningWhileOpenClosesTheFirstStream) {
  DiagnosticLog log;
  MpaEncoder encoder(log);
  EncodedStream a, b;
  ASSERT_EQ(encoder.OpenEncoder(11, a), 0);
  StereoFrame frameStore = {};
  StereoFrame* const frame = &frameStore;
  FillToneFrame(*frame, 0);
  encoder.EncodeFrame(*frame);
  ASSERT_EQ(encoder.OpenEncoder(7, b), 0);
  encoder.EncodeFrame(*frame);
  encoder.CloseEncoder();
  EXPECT_EQ(a.stream.size(), 731u);
  EXPECT_EQ(b.stream.size(), 366u);  // 112 kbit/s: f = 0.71, the first frame is padded
}

}  // namespace

}  // namespace quillfen
