// MPEG captures through the control channel and the intake: the stream is opened at the start
// at the bit rate of command 2, each full frame of converted samples becomes one Layer II
// frame, the stop closes the stream; failed opens leave the filter Idle.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ostream>
#include <string>
#include <thread>

#include "capture_fixture.h"
#include "tests/support/mpa_stream.h"

namespace quillfen {

namespace {

using capture_test::CaptureFixture;
using capture_test::FileExists;
using capture_test::PairsToBytes;
using capture_test::ReadFile;
using capture_test::StereoTone;

constexpr int kBufferPairs = 1920;              // 40 ms at 48 kHz
constexpr REFERENCE_TIME kBufferTime = 400000;  // the same in 100-ns units

class MpegCaptureTest : public CaptureFixture {
 protected:
  // Feeds `pairs` pairs of a stereo tone in buffers of 40 ms with consecutive times.
  void FeedTone(int pairs) {
    const std::vector<std::uint8_t> all = PairsToBytes(StereoTone(pairs));
    REFERENCE_TIME t = 0;
    for (std::size_t at = 0; at < all.size(); at += kBufferPairs * 4) {
      const std::size_t n = std::min<std::size_t>(kBufferPairs * 4, all.size() - at);
      const std::vector<std::uint8_t> part(all.data() + at, all.data() + at + n);
      Feed(part, t, t + kBufferTime);
      t += kBufferTime;
    }
  }

  // One whole capture of `pairs` pairs into `name`; returns the bytes of the file written.
  std::string Capture(const std::string& name, int pairs) {
    std::vector<char> path = PathBuffer(Path(name));
    StartOrStop(path);
    EXPECT_EQ(fe().captureFlag(), 1) << name;
    FeedTone(pairs);
    StartOrStop(path);
    return ReadFile(path.data());
  }
};

TEST_F(MpegCaptureTest, OneSecondAtTheDefaultRateGivesWholeFramesOnly) {
  std::vector<char> path = PathBuffer(Path("take.mp2"));
  std::int64_t startTime = -5;
  StartOrStop(path, &startTime);
  ASSERT_EQ(fe().captureFlag(), 1);
  EXPECT_STREQ(path.data(), Path("take.mpa").c_str());  // the host's string names the file
  EXPECT_EQ(clock_.privateTime(), kClockStart - 100000000);
  FeedTone(48000);
  EXPECT_EQ(startTime, 0);
  // 48000 pairs convert to 44100 samples: 38 frames, and 312 samples that make no frame.
  EXPECT_EQ(fe().frameAssembly().frameFill, 44100 - 38 * 1152);
  StartOrStop(path);
  EXPECT_EQ(fe().captureFlag(), 0);

  const std::string file = ReadFile(Path("take.mpa"));
  const qf_test::MpaStream stream = qf_test::ParseMpaStream(file);
  EXPECT_EQ(stream.problem, "");
  ASSERT_EQ(stream.frames.size(), 38u);
  // Padding 0, 1, 0, 1, 0, 1, 0, 0, ...: 731 and 732 bytes, nothing after the last frame.
  const std::size_t expected = 38 * 731 + 16;
  EXPECT_EQ(file.size(), expected);
  EXPECT_EQ(file.substr(0, 4), std::string("\xFF\xFD\xB0\x04", 4));
  EXPECT_EQ(file.substr(731, 4), std::string("\xFF\xFD\xB2\x04", 4));
  EXPECT_FALSE(FileExists(Path("take.mp2")));

  const std::string log = LogText();
  EXPECT_EQ(log.rfind("\n## Start capturing \n\nFrame: Start:0.000000 End:0.040000 \n", 0), 0u);
  EXPECT_NE(log.find("\n## Stop capturing \n\n"), std::string::npos);
}

TEST_F(MpegCaptureTest, CommandTwoSetsTheRateOfTheNextStart) {
  fe().SetBitrate(9, nullptr);  // 160 kbit/s: 522 or 523 bytes
  std::vector<char> path = PathBuffer(Path("first.mp2"));
  StartOrStop(path);
  fe().SetBitrate(1, nullptr);  // during the capture: only the next one uses it
  FeedTone(9600);
  StartOrStop(path);
  qf_test::MpaStream first = qf_test::ParseMpaStream(ReadFile(Path("first.mpa")));
  EXPECT_EQ(first.problem, "");
  ASSERT_EQ(first.frames.size(), 7u);  // 9600 pairs -> 8820 samples
  EXPECT_EQ(first.frames[0].bitrateIndex, 9);
  EXPECT_EQ(first.frames[0].length, 522u);

  qf_test::MpaStream second = qf_test::ParseMpaStream(Capture("second.mpa", 9600));
  EXPECT_EQ(second.problem, "");
  ASSERT_EQ(second.frames.size(), 7u);
  EXPECT_EQ(second.frames[0].bitrateIndex, 1);
  EXPECT_EQ(second.frames[0].length, 104u);  // 32 kbit/s
}

TEST_F(MpegCaptureTest, UnusableBitRateIndexLeavesIdle) {
  for (LONG index : {0, 15, -1, 200}) {
    SCOPED_TRACE(index);
    fe().SetBitrate(index, nullptr);
    std::vector<char> path = PathBuffer(Path("bad.mp2"));
    std::int64_t startTime = -5;
    StartOrStop(path, &startTime);
    EXPECT_EQ(fe().captureFlag(), 0);
    EXPECT_EQ(clock_.privateTime(), kClockStart);
    FeedTone(kBufferPairs);
    EXPECT_EQ(startTime, -5);
    EXPECT_FALSE(FileExists(Path("bad.mpa")));
    const CaptureStatus status = fe().status().Read();
    EXPECT_EQ(status.state, CaptureState::kCreateFailed);
    EXPECT_EQ(status.systemError, 0);  // the filter refused it, not the system
    EXPECT_EQ(fe().status().path(), path.data());
    EXPECT_STREQ(path.data(), Path("bad.mp2").c_str());  // nothing was created
    char message[128];
    std::snprintf(message, sizeof message, kBadBitrateMessage, static_cast<int>(index));
    EXPECT_NE(LogText().find(message), std::string::npos);
  }
  // The next valid start is a start, not a stop.
  fe().SetBitrate(11, nullptr);
  EXPECT_EQ(qf_test::ParseMpaStream(Capture("good.mp2", 4800)).frames.size(), 3u);
}

TEST_F(MpegCaptureTest, UnopenableStreamLeavesIdle) {
  std::vector<char> path = PathBuffer(Path("no-such-dir/take.mp2"));
  StartOrStop(path);
  EXPECT_EQ(fe().captureFlag(), 0);
  EXPECT_EQ(clock_.privateTime(), kClockStart);
  EXPECT_EQ(fe().status().Read().state, CaptureState::kCreateFailed);
  EXPECT_EQ(fe().status().Read().systemError, ENOENT);
  EXPECT_EQ(fe().status().path(), Path("no-such-dir/take.mpa"));
  EXPECT_NE(LogText().find("\n## Start capturing \n\nCould not open output mp2 file \n"),
            std::string::npos);
}

void* FailWorkingBuffers(std::size_t size, const char* name) {
  if (std::strcmp(name, "Win_que") == 0) return nullptr;
  return AllocateNamedBuffer(size, name);
}

TEST_F(MpegCaptureTest, WorkingBufferThatCannotBeObtainedLeavesIdle) {
  frontEnd_ =
      std::make_unique<CaptureFrontEnd>(log_, clock_, sleeper_.Sleeper(), FailWorkingBuffers);
  std::vector<char> path = PathBuffer(Path("take.mp2"));
  StartOrStop(path);
  EXPECT_EQ(fe().captureFlag(), 0);
  EXPECT_EQ(clock_.privateTime(), kClockStart);
  EXPECT_NE(LogText().find("Could not allocate encoder buffer Win_que \n"), std::string::npos);
}

TEST_F(MpegCaptureTest, CaptureWithoutAWholeFrameLeavesAnEmptyFile) {
  // 1253 pairs convert to 1151 samples, one short of a frame.
  EXPECT_EQ(Capture("short.mp2", 1253), "");
  EXPECT_TRUE(FileExists(Path("short.mpa")));
  EXPECT_EQ(Capture("none.mp2", 0), "");
}

TEST_F(MpegCaptureTest, FailedWritesAreLoggedOnceAndReported) {
  if (!FileExists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  EXPECT_EQ(Capture("ok.mp2", 4800).size(), 731u + 732u + 731u);
  EXPECT_EQ(fe().status().Read().state, CaptureState::kFinished);
  EXPECT_EQ(fe().status().Read().units, 3u);
  std::vector<char> path = PathBuffer("/dev/full");
  StartOrStop(path);
  ASSERT_EQ(fe().captureFlag(), 1);
  FeedTone(48000);
  // Writing ends at the first frame (when the capture's writer gets to it); the capture runs
  // on until its stop.
  EXPECT_EQ(fe().captureFlag(), 1);
  StartOrStop(path);
  const CaptureStatus status = fe().status().Read();
  EXPECT_EQ(status.state, CaptureState::kWriteFailed);
  EXPECT_EQ(status.systemError, ENOSPC);
  EXPECT_EQ(status.units, 0u);
  EXPECT_EQ(fe().status().path(), "/dev/full");
  const std::string message = "Could not write output mp2 file \n";
  const std::string log = LogText();
  const std::size_t first = log.find(message);
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(log.find(message, first + 1), std::string::npos);
}

// Takes in a row on one front end, each of another signal: every take is byte for byte what a
// fresh front end writes for the same buffers. The MPEG takes are the ones at stake (the
// filterbank reaches 480 samples back and the model two blocks back, into whatever the last
// take left); the WAV takes show that the same holds for the converter and the 48 kHz copy.
struct TakesCase {
  const char* name;
  LONG mode;
  LONG bitrateIndex;
};

void PrintTo(const TakesCase& c, std::ostream* os) { *os << c.name; }

class TakesInARowTest : public MpegCaptureTest, public ::testing::WithParamInterface<TakesCase> {
 protected:
  // One take of `pairs` pairs of a tone of `leftHz` and `rightHz`, in the mode and bit rate of
  // the case; returns the file's bytes.
  std::string Take(const std::string& name, int pairs, double leftHz, double rightHz) {
    fe().SetAudioMode(GetParam().mode);
    fe().SetBitrate(GetParam().bitrateIndex, nullptr);
    std::vector<char> path = PathBuffer(Path(name));
    StartOrStop(path);
    EXPECT_EQ(fe().captureFlag(), 1) << name;
    const std::vector<std::uint8_t> all = PairsToBytes(StereoTone(pairs, leftHz, rightHz));
    REFERENCE_TIME t = 0;
    for (std::size_t at = 0; at < all.size(); at += kBufferPairs * 4) {
      const std::size_t n = std::min<std::size_t>(kBufferPairs * 4, all.size() - at);
      Feed(std::vector<std::uint8_t>(all.data() + at, all.data() + at + n), t, t + kBufferTime);
      t += kBufferTime;
    }
    StartOrStop(path);
    return ReadFile(path.data());
  }
};

TEST_P(TakesInARowTest, EveryTakeIsAFreshFrontEndsTake) {
  struct Signal {
    int pairs;
    double leftHz;
    double rightHz;
  };
  // Of different lengths, so that a take also ends inside a frame.
  const Signal takes[] = {{14400, 997.0, 3001.0}, {9000, 220.0, 7000.0}, {12345, 5003.0, 440.0}};
  std::vector<std::string> inARow;
  for (int k = 0; k < 3; ++k) {
    const Signal& t = takes[k];
    inARow.push_back(Take("row" + std::to_string(k) + ".mp2", t.pairs, t.leftHz, t.rightHz));
  }
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE("take " + std::to_string(k));
    const Signal& t = takes[k];
    frontEnd_ = std::make_unique<CaptureFrontEnd>(log_, clock_, sleeper_.Sleeper());
    const std::string fresh =
        Take("fresh" + std::to_string(k) + ".mp2", t.pairs, t.leftHz, t.rightHz);
    ASSERT_GT(fresh.size(), 44u);
    EXPECT_EQ(inARow[static_cast<std::size_t>(k)], fresh);
  }
}

INSTANTIATE_TEST_SUITE_P(ModesAndRates, TakesInARowTest,
                         ::testing::Values(TakesCase{"Mpeg32k", kCaptureMpeg, 1},
                                           TakesCase{"Mpeg128k", kCaptureMpeg, 8},
                                           TakesCase{"Mpeg224k", kCaptureMpeg, 11},
                                           TakesCase{"Mpeg384k", kCaptureMpeg, 14},
                                           TakesCase{"Wav48", kCaptureWav48, 11},
                                           TakesCase{"Wav44", kCaptureWav44, 11}),
                         [](const auto& test) { return std::string(test.param.name); });

// The wiring: an MPEG capture encodes exactly the frames that a 44.1 kHz WAV capture of the
// same input holds, in order, none dropped or repeated.
TEST_F(MpegCaptureTest, EncodesTheFramesThatTheConverterProduces) {
  fe().SetAudioMode(2);
  const std::string wav = Capture("converted.wav", 24000);  // 22050 samples: 19 frames
  ASSERT_EQ(wav.size(), 44u + 19u * 4608u);

  struct Frames final : MpaFrameOutput {
    void TakeFrameBytes(const std::uint8_t* bytes, std::size_t count) override {
      stream.append(reinterpret_cast<const char*>(bytes), count);
    }
    std::string stream;
  } direct;
  DiagnosticLog quiet;
  MpaEncoder encoder(quiet);
  ASSERT_EQ(encoder.OpenEncoder(11, direct), 0);
  for (int f = 0; f < 19; ++f) {
    std::int16_t frame[2][kSamplesPerFrame];
    for (int i = 0; i < kSamplesPerFrame; ++i) {
      for (int c = 0; c < 2; ++c) {
        const auto at = static_cast<std::size_t>(44 + (f * kSamplesPerFrame + i) * 4 + 2 * c);
        frame[c][i] = static_cast<std::int16_t>(static_cast<std::uint8_t>(wav[at]) |
                                                static_cast<std::uint8_t>(wav[at + 1]) << 8);
      }
    }
    encoder.EncodeFrame(frame);
  }
  encoder.CloseEncoder();

  fe().SetAudioMode(0);
  EXPECT_EQ(Capture("captured.mp2", 24000), direct.stream);
}

TEST_F(MpegCaptureTest, AModeChangeDuringTheCaptureKeepsItMpeg) {
  std::vector<char> path = PathBuffer(Path("take.mp2"));
  StartOrStop(path);
  fe().SetAudioMode(1);
  FeedTone(4800);
  StartOrStop(path);
  const qf_test::MpaStream stream = qf_test::ParseMpaStream(ReadFile(Path("take.mpa")));
  EXPECT_EQ(stream.problem, "");
  EXPECT_EQ(stream.frames.size(), 3u);
}

TEST_F(MpegCaptureTest, DestroyingWhileCapturingClosesTheStream) {
  std::vector<char> path = PathBuffer(Path("left-running.mp2"));
  StartOrStop(path);
  FeedTone(4800);
  frontEnd_.reset();
  const qf_test::MpaStream stream = qf_test::ParseMpaStream(ReadFile(Path("left-running.mpa")));
  EXPECT_EQ(stream.problem, "");
  EXPECT_EQ(stream.frames.size(), 3u);
}

// Stops race a streaming thread that encodes: every stream must still hold whole frames only.
TEST_F(MpegCaptureTest, StopNeverClosesTheStreamUnderAFrame) {
  std::atomic<bool> streaming{true};
  const std::vector<std::uint8_t> bytes = PairsToBytes(StereoTone(4800));
  std::thread source([&] {
    REFERENCE_TIME t = 0;
    while (streaming) {
      Feed(bytes, t, t + 1000000);
      t += 1000000;
    }
  });
  constexpr int kCaptures = 10;
  for (int i = 0; i < kCaptures; ++i) {
    std::vector<char> path = PathBuffer(Path("take" + std::to_string(i) + ".mp2"));
    StartOrStop(path);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    StartOrStop(path);
  }
  streaming = false;
  source.join();
  for (int i = 0; i < kCaptures; ++i) {
    const std::string file = ReadFile(Path("take" + std::to_string(i) + ".mpa"));
    EXPECT_EQ(qf_test::ParseMpaStream(file).problem, "") << i;
  }
}

}  // namespace

}  // namespace quillfen
