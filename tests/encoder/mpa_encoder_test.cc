// The encoder from open to close: the stream's frames, their geometry and structure, the
// failures of the open, write failures, and captures one after another.
#include "encoder/mpa_encoder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "encoder/frame_slots.h"
#include "tests/encoder/encoder_test_support.h"
#include "tests/encoder/frame_payload.h"
#include "tests/support/mpa_stream.h"

namespace quillfen {

namespace {

using encoder_test::FileExists;
using encoder_test::FillToneFrame;
using encoder_test::LogCapture;
using encoder_test::ReadFile;
using encoder_test::ReadFramePayload;
using encoder_test::ScratchDir;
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

// Runs one capture of `frames` frames of the tone signal (starting at frame `first`) into
// `path`; returns the running bit count after each frame.
std::vector<std::int32_t> Capture(MpaEncoder& encoder, const std::string& path, int bitrateIndex,
                                  int frames, int first = 0) {
  std::vector<char> buffer(path.begin(), path.end());
  buffer.push_back('\0');
  std::vector<std::int32_t> counts;
  if (encoder.OpenEncoder(buffer.data(), bitrateIndex) != 0) {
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
  ScratchDir dir;
  DiagnosticLog log;
  MpaEncoder encoder(log);
  std::string name = dir.File("take.mp2");
  std::vector<char> path(name.begin(), name.end());
  path.push_back('\0');
  ASSERT_EQ(encoder.OpenEncoder(path.data(), 11), 0);
  EXPECT_EQ(std::string(path.data()), dir.File("take.mpa"));

  const int kPadding[14] = {0, 1, 0, 1, 0, 1, 0, 0, 1, 0, 1, 0, 1, 0};
  StereoFrame frameStore = {};
  StereoFrame* const frame = &frameStore;
  std::int32_t before = 0;
  for (int n = 0; n < 14; ++n) {
    FillToneFrame(*frame, n);
    const std::int32_t after = encoder.EncodeFrame(*frame);
    EXPECT_EQ(after - before, (731 + kPadding[n]) * 8) << n;
    before = after;
  }
  encoder.CloseEncoder();
  EXPECT_FALSE(encoder.isOpen());

  const std::string stream = ReadFile(dir.File("take.mpa"));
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
  ScratchDir dir;
  DiagnosticLog log;
  MpaEncoder encoder(log);
  Capture(encoder, dir.File("low.mpa"), 4, 50);
  const std::vector<ParsedFrame> frames = ParseStream(ReadFile(dir.File("low.mpa")));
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
  ScratchDir dir;
  DiagnosticLog log;
  MpaEncoder encoder(log);
  const std::vector<std::int32_t> counts = Capture(encoder, dir.File("rate.mpa"), index, 12);
  const std::string stream = ReadFile(dir.File("rate.mpa"));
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
  ScratchDir dir;
  DiagnosticLog log;
  MpaEncoder encoder(log);
  char path[4096];
  std::snprintf(path, sizeof path, "%s", dir.File("quiet.mpa").c_str());
  ASSERT_EQ(encoder.OpenEncoder(path, 11), 0);
  StereoFrame frameStore = {};
  StereoFrame* const frame = &frameStore;
  std::memset(frame, 0, sizeof *frame);
  for (int n = 0; n < 5; ++n) encoder.EncodeFrame(*frame);
  encoder.CloseEncoder();
  const std::vector<ParsedFrame> frames = ParseStream(ReadFile(path));
  ASSERT_EQ(frames.size(), 5u);
  for (const ParsedFrame& f : frames) EXPECT_EQ(f.error, "");
}

TEST(MpaEncoderTest, CaptureWithoutAFrameLeavesAnEmptyFile) {
  ScratchDir dir;
  DiagnosticLog log;
  MpaEncoder encoder(log);
  Capture(encoder, dir.File("none.mpa"), 11, 0);
  EXPECT_TRUE(FileExists(dir.File("none.mpa")));
  EXPECT_EQ(ReadFile(dir.File("none.mpa")), "");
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
}

TEST(MpaEncoderTest, DestructionClosesTheStream) {
  ScratchDir dir;
  {
    DiagnosticLog log;
    MpaEncoder encoder(log);
    char path[4096];
    std::snprintf(path, sizeof path, "%s", dir.File("left.mpa").c_str());
    ASSERT_EQ(encoder.OpenEncoder(path, 11), 0);
    StereoFrame frameStore = {};
    StereoFrame* const frame = &frameStore;
    FillToneFrame(*frame, 0);
    encoder.EncodeFrame(*frame);
  }
  EXPECT_EQ(ReadFile(dir.File("left.mpa")).size(), 731u);
}

bool HoldsNoBuffer(const MpaEncoderState& st) {
  return st.sbSample == nullptr && st.winQue == nullptr && st.subband == nullptr &&
         st.winBuf == nullptr && st.config.allocationTable == nullptr &&
         st.writer.data == nullptr && st.writer.file == nullptr;
}

TEST(MpaEncoderTest, BitrateIndexOutsideOneToFourteenIsRefused) {
  ScratchDir dir;
  for (int index : {0, 15, -1, 16}) {
    LogCapture logged;
    MpaEncoder encoder(logged.log);
    std::string name = dir.File("bad.mp2");
    std::vector<char> path(name.begin(), name.end());
    path.push_back('\0');
    EXPECT_EQ(encoder.OpenEncoder(path.data(), index), -1) << index;
    EXPECT_FALSE(encoder.isOpen());
    EXPECT_TRUE(HoldsNoBuffer(encoder.state()));
    EXPECT_FALSE(FileExists(dir.File("bad.mpa")));
    EXPECT_FALSE(FileExists(dir.File("bad.mp2")));
    char expected[128];
    std::snprintf(expected, sizeof expected, kBadBitrateMessage, index);
    EXPECT_EQ(logged.Text(), expected);
  }
}

TEST(MpaEncoderTest, UnopenableFileIsReported) {
  LogCapture logged;
  MpaEncoder encoder(logged.log);
  char path[] = "/nonexistent-quillfen-dir/take.mp2";
  EXPECT_EQ(encoder.OpenEncoder(path, 11), -1);
  EXPECT_STREQ(path, "/nonexistent-quillfen-dir/take.mpa");
  EXPECT_FALSE(encoder.isOpen());
  EXPECT_TRUE(HoldsNoBuffer(encoder.state()));
  EXPECT_EQ(logged.Text(), "Could not open output mp2 file \n");
}

// The one buffer name that the allocator below refuses.
thread_local const char* refusedBuffer = nullptr;

void* RefuseOne(std::size_t size, const char* name) {
  if (refusedBuffer != nullptr && std::strcmp(name, refusedBuffer) == 0) return nullptr;
  return AllocateNamedBuffer(size, name);
}

class MissingBufferTest : public ::testing::TestWithParam<const char*> {};

TEST_P(MissingBufferTest, OpenFailsAndReleasesWhatItObtained) {
  ScratchDir dir;
  LogCapture logged;
  MpaEncoder encoder(logged.log, RefuseOne);
  refusedBuffer = GetParam();
  std::string name = dir.File("take.mpa");
  std::vector<char> path(name.begin(), name.end());
  path.push_back('\0');
  EXPECT_EQ(encoder.OpenEncoder(path.data(), 11), -1);
  EXPECT_TRUE(HoldsNoBuffer(encoder.state()));
  EXPECT_FALSE(FileExists(name));
  refusedBuffer = nullptr;
  const std::vector<std::int32_t> counts = Capture(encoder, name, 11, 2);
  EXPECT_EQ(ParseStream(ReadFile(name)).size(), 2u);
  char expected[128];
  std::snprintf(expected, sizeof expected, kNoBufferMessage, GetParam());
  EXPECT_EQ(logged.Text(), expected);
}

INSTANTIATE_TEST_SUITE_P(Buffers, MissingBufferTest,
                         ::testing::Values("sb_sample", "Win_que", "subband", "win_buf", "buffer",
                                           "alloc"),
                         [](const auto& param) { return std::string(param.param); });

TEST(MpaEncoderTest, FailedWritesAreLoggedOncePerCapture) {
  if (!FileExists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  LogCapture logged;
  MpaEncoder encoder(logged.log);
  for (int capture = 0; capture < 2; ++capture) {
    const std::vector<std::int32_t> counts = Capture(encoder, "/dev/full", 11, 30);
    ASSERT_EQ(counts.size(), 30u);  // encoding went on
  }
  EXPECT_EQ(logged.Text(), std::string(kWriteFailedMessage) + kWriteFailedMessage);
}

TEST(MpaEncoderTest, CapturesInARowWriteIndependentFiles) {
  ScratchDir dir;
  DiagnosticLog log;
  MpaEncoder encoder(log);
  Capture(encoder, dir.File("first.mpa"), 11, 10);
  const std::string first = ReadFile(dir.File("first.mpa"));
  Capture(encoder, dir.File("second.mpa"), 11, 10);
  const std::string second = ReadFile(dir.File("second.mpa"));
  EXPECT_EQ(ReadFile(dir.File("first.mpa")), first);

  for (const std::string* stream : {&first, &second}) {
    const std::vector<ParsedFrame> frames = ParseStream(*stream);
    ASSERT_EQ(frames.size(), 10u);
    for (const ParsedFrame& f : frames) EXPECT_EQ(f.error, "");
  }
  // Every stream starts afresh, the filterbank and model histories included: the same frames
  // give the same bytes, however many streams this encoder wrote before.
  EXPECT_EQ(second, first);

  // A second encoder has histories of its own: its first capture is the first one again.
  DiagnosticLog otherLog;
  MpaEncoder other(otherLog);
  Capture(other, dir.File("other.mpa"), 11, 10);
  EXPECT_EQ(ReadFile(dir.File("other.mpa")), first);
}

TEST(MpaEncoderTest, EncodersInTwoThreadsShareNothing) {
  // Each encoder holds its own histories; the tables they share are constant. Two captures
  // running side by side give the files they give one after the other in fresh encoders.
  ScratchDir dir;
  auto run = [&](const std::string& name, int bitrateIndex, int first) {
    DiagnosticLog log;
    MpaEncoder encoder(log);
    Capture(encoder, dir.File(name), bitrateIndex, 20, first);
  };
  std::thread a(run, "a.mpa", 11, 0);
  std::thread b(run, "b.mpa", 8, 50);
  a.join();
  b.join();
  run("a-alone.mpa", 11, 0);
  run("b-alone.mpa", 8, 50);
  EXPECT_EQ(ReadFile(dir.File("a.mpa")), ReadFile(dir.File("a-alone.mpa")));
  EXPECT_EQ(ReadFile(dir.File("b.mpa")), ReadFile(dir.File("b-alone.mpa")));
}

TEST(MpaEncoderTest, ReopeningWhileOpenClosesTheFirstStream) {
  ScratchDir dir;
  DiagnosticLog log;
  MpaEncoder encoder(log);
  char a[4096];
  char b[4096];
  std::snprintf(a, sizeof a, "%s", dir.File("a.mpa").c_str());
  std::snprintf(b, sizeof b, "%s", dir.File("b.mpa").c_str());
  ASSERT_EQ(encoder.OpenEncoder(a, 11), 0);
  StereoFrame frameStore = {};
  StereoFrame* const frame = &frameStore;
  FillToneFrame(*frame, 0);
  encoder.EncodeFrame(*frame);
  ASSERT_EQ(encoder.OpenEncoder(b, 7), 0);
  encoder.EncodeFrame(*frame);
  encoder.CloseEncoder();
  EXPECT_EQ(ReadFile(a).size(), 731u);
  EXPECT_EQ(ReadFile(b).size(), 366u);  // 112 kbit/s: f = 0.71, the first frame is padded
}

}  // namespace

}  // namespace quillfen
