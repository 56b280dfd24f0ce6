// The intake through the front end: logging of times, the format check, the start time, and
// what each capture mode writes.
#include <gtest/gtest.h>

#include <cstring>

#include "capture/resampler.h"
#include "capture_fixture.h"

namespace quillfen {

namespace {

using capture_test::CaptureFixture;
using capture_test::Le32;
using capture_test::PairsToBytes;
using capture_test::Pcm48kStereo16;
using capture_test::ReadFile;
using capture_test::StereoTone;

// Runs WAV captures through the front end from the fixture: a test sets a mode, starts a capture,
// feeds timed buffers, stops, and compares the file, the status and the log with what the input
// should give. One call, StartOrStop, does both ends of a capture, so Stop is only right after a
// StartWav; on its own it would begin a capture. The two share path_, which the front end may
// rewrite at the start, so the file is read under the name the buffer holds then. Further tests
// watch the converter and frame state directly, where nothing may change or where a start must
// reset it.
class CaptureIntakeTest : public CaptureFixture {
 protected:
  // The mode goes in before the start. `startTime` must outlive the capture's first accepted
  // buffer, since it is that buffer, not the start, that fills it. A failed ASSERT here leaves
  // only this helper, so the test body still runs on.
  void StartWav(LONG mode, const std::string& name, std::int64_t* startTime = nullptr) {
    fe().SetAudioMode(mode);
    path_ = PathBuffer(Path(name));
    StartOrStop(path_, startTime);
    ASSERT_EQ(fe().captureFlag(), 1);
  }
  // The sizes in the header are patched and the last writes finished by the stop, so the file is
  // read only after it.
  std::string Stop() {
    StartOrStop(path_);
    return ReadFile(path_.data());
  }
  std::vector<char> path_;
};

TEST_F(CaptureIntakeTest, LogsTimesOfEveryBufferAndSkipsUntimedOnes) {
  const std::vector<std::uint8_t> bytes = PairsToBytes(StereoTone(960));
  // Times are in 100-ns units: 15000000 is 1.5 s.
  Feed(bytes, 15000000, 15200000);
  MediaBufferView untimed = capture_test::View(bytes.data(), 3840, 0, 0);
  untimed.hasTimes = false;
  fe().Transform(untimed);
  // -9999 units are -0.9999 ms; the expected 0.000000 shows that times are cut to whole
  // milliseconds toward zero, without a minus sign left over.
  Feed(bytes, -15000000, -9999);
  EXPECT_EQ(LogText(),
            "Frame: Start:1.500000 End:1.520000 \n"
            "Frame: No Times\n"
            "Frame: Start:-1.500000 End:0.000000 \n");
}

TEST_F(CaptureIntakeTest, OutsideACaptureNothingIsTaken) {
  // A copy, so that it keeps the state from before the buffer.
  const ResamplerState converterBefore = fe().resampler();
  const std::int32_t fillBefore = fe().frameAssembly().frameFill;
  const std::vector<std::uint8_t> bytes = PairsToBytes(StereoTone(960));
  EXPECT_EQ(Feed(bytes, 0, 200000), S_OK);
  EXPECT_EQ(fe().resampler().resamplePosition, converterBefore.resamplePosition);
  EXPECT_EQ(fe().resampler().resamplePhase, converterBefore.resamplePhase);
  EXPECT_EQ(fe().frameAssembly().frameFill, fillBefore);
}

TEST_F(CaptureIntakeTest, Wav48CaptureHoldsTheInputBytesAndPatchedSizes) {
  StartWav(1, "take.wav");
  // During the capture the header holds the placeholders.
  const std::string open = ReadFile(path_.data());
  // The header is already in the file before any buffer arrives.
  ASSERT_EQ(open.size(), 44u);
  EXPECT_EQ(Le32(open, 4), 0x00FFFFFFu);
  EXPECT_EQ(Le32(open, 40), 0x00FFFFF7u);

  std::string expected;
  for (int n = 0; n < 5; ++n) {
    // Each buffer is one pair longer than the last, so the lengths are not all alike: 1920 to 1924
    // pairs, 9610 in all, or 38440 bytes.
    const std::vector<std::uint8_t> bytes = PairsToBytes(StereoTone(1920 + n));
    std::vector<std::uint8_t> odd = bytes;
    odd.push_back(0xAB);  // a partial pair is ignored
    odd.push_back(0xCD);
    Feed(odd, n * 400000, (n + 1) * 400000);
    expected.append(bytes.begin(), bytes.end());
  }
  const std::string file = Stop();
  // The size fields at 4 to 7 are zero here and are not compared; the check covers bytes 8 to 35.
  // 0x80 0xBB is 48000 and 0x00 0xEE 0x02 is 192000, low byte first.
  static const unsigned char kHeader[36] = {
      'R', 'I', 'F', 'F', 0, 0, 0,    0,    'W', 'A', 'V',  'E',  'f',  'm',  't', ' ', 16, 0,
      0,   0,   1,   0,   2, 0, 0x80, 0xBB, 0,   0,   0x00, 0xEE, 0x02, 0x00, 4,   0,   16, 0};
  ASSERT_EQ(file.size(), 44 + expected.size());
  EXPECT_EQ(std::memcmp(file.data() + 8, kHeader + 8, 28), 0);
  EXPECT_EQ(file.substr(0, 4), "RIFF");
  EXPECT_EQ(file.substr(36, 4), "data");
  // The RIFF size counts all that follows its own field: 44 + n - 8 = n + 36.
  EXPECT_EQ(Le32(file, 4), expected.size() + 36);
  EXPECT_EQ(Le32(file, 40), expected.size());
  const CaptureStatus status = fe().status().Read();
  EXPECT_EQ(status.state, CaptureState::kFinished);
  EXPECT_EQ(status.units, expected.size() / 4);  // pairs
  EXPECT_EQ(status.bytes, file.size());
  EXPECT_EQ(file.substr(44), expected);
}

// `byteRate` is `rate` times the 4 bytes of a stereo pair.
struct ModeCase {
  LONG mode;
  std::uint32_t rate;
  std::uint32_t byteRate;
};

class WavHeaderTest : public CaptureIntakeTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(WavHeaderTest, EmptyCaptureLeavesA44ByteFileForItsRate) {
  // The name goes in as .mp2 on purpose: a WAV start must change the extension in the caller's
  // buffer.
  StartWav(GetParam().mode, "empty.mp2");
  EXPECT_STREQ(path_.data(), Path("empty.wav").c_str());
  const std::string file = Stop();
  ASSERT_EQ(file.size(), 44u);
  // The length is given because the literal holds zero bytes, at the first of which the string
  // would otherwise end. 0x24 is 36, the RIFF size of a file without samples.
  std::string expected("RIFF\x24\0\0\0WAVEfmt \x10\0\0\0\x01\0\x02\0", 24);
  for (std::uint32_t v : {GetParam().rate, GetParam().byteRate}) {
    for (int b = 0; b < 4; ++b) expected.push_back(static_cast<char>(v >> (8 * b)));
  }
  expected.append("\x04\0\x10\0data\0\0\0\0", 12);
  EXPECT_EQ(file, expected);
}

// Modes -1 and 7 must act as mode 2 does.
INSTANTIATE_TEST_SUITE_P(Modes, WavHeaderTest,
                         ::testing::Values(ModeCase{1, 48000, 192000}, ModeCase{2, 44100, 176400},
                                           ModeCase{-1, 44100, 176400},
                                           ModeCase{7, 44100, 176400}));

// Collects what the converter makes of the same input, as the file should hold it.
class BytesSink : public FrameSink {
 public:
  // Frames come one channel after the other; the file holds left and right in turn.
  void TakeFrame(const std::int16_t (&frame)[kChannels][kSamplesPerFrame]) override {
    std::vector<std::int16_t> pairs;
    for (int i = 0; i < kSamplesPerFrame; ++i) {
      pairs.push_back(frame[0][i]);
      pairs.push_back(frame[1][i]);
    }
    const std::vector<std::uint8_t> b = PairsToBytes(pairs);
    bytes.append(b.begin(), b.end());
  }
  std::string bytes;
};

TEST_F(CaptureIntakeTest, Wav44CaptureHoldsWholeConvertedFramesOnly) {
  StartWav(2, "take44.wav");
  const std::vector<std::int16_t> input = StereoTone(2 * 48000 + 123);
  const std::vector<std::uint8_t> all = PairsToBytes(input);
  BytesSink reference;
  ResamplerState converter;
  FrameAssembly frames;
  ResetResampler(converter);
  ResetFrameAssembly(frames);
  // The whole input goes through in one call, while the capture below gets it in pieces; both must
  // give the same samples.
  ConvertPairs(converter, all.data(), static_cast<std::int32_t>(input.size() / 2), frames,
               reference);
  std::size_t done = 0;
  for (int n = 0; done < all.size(); ++n) {
    // Lengths run 3840, 3844, 3848 and round again, with a shorter last piece. All are multiples
    // of 4, so no pair is split.
    const std::size_t length =
        std::min<std::size_t>(3840 + 4 * static_cast<std::size_t>(n % 3), all.size() - done);
    std::vector<std::uint8_t> piece(all.data() + done, all.data() + done + length);
    Feed(piece, n, n + 1);
    done += length;
  }
  const std::string file = Stop();
  EXPECT_EQ(Le32(file, 24), 44100u);
  // A frame is 1152 samples x 2 channels x 2 bytes = 4608 bytes.
  EXPECT_EQ(Le32(file, 40) % 4608u, 0u);
  EXPECT_EQ(Le32(file, 40), 76u * 4608u);  // 88213 samples: 76 whole frames
  // Samples short of a last frame never reach the sink, so the reference lacks the same tail as
  // the file.
  EXPECT_EQ(file.substr(44), reference.bytes);
}

struct FormatCase {
  const char* name;
  PcmFormatFields format;
};

// Starts from the accepted format, so a case that changes one field shows that this field alone
// gets the buffer refused.
PcmFormatFields With(void (*change)(PcmFormatFields&)) {
  PcmFormatFields f = Pcm48kStereo16();
  change(f);
  return f;
}

class FormatCheckTest : public CaptureIntakeTest,
                        public ::testing::WithParamInterface<FormatCase> {};

TEST_P(FormatCheckTest, OtherConnectionFormatsAreNotCaptured) {
  // -5 is a value that no buffer here carries, so any write to it shows.
  std::int64_t startTime = -5;
  StartWav(1, "rejected.wav", &startTime);
  const std::vector<std::uint8_t> bytes = PairsToBytes(StereoTone(960));
  Feed(bytes, 0, 200000, GetParam().format);
  Feed(bytes, 200000, 400000, GetParam().format);
  EXPECT_EQ(startTime, -5);
  const std::string file = Stop();
  EXPECT_EQ(file.size(), 44u);
  const std::string log = LogText();
  const std::string rejected =
      "Frame: Start:0.000000 End:0.020000 \nNon supported wave stream\n"
      "Frame: Start:0.020000 End:0.040000 \nNon supported wave stream\n";
  EXPECT_NE(log.find(rejected), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(
    Fields, FormatCheckTest,
    ::testing::Values(
        FormatCase{"FormatTag", With([](PcmFormatFields& f) { f.wFormatTag = 3; })},
        FormatCase{"Mono", With([](PcmFormatFields& f) { f.nChannels = 1; })},
        FormatCase{"Rate44100", With([](PcmFormatFields& f) { f.nSamplesPerSec = 44100; })},
        FormatCase{"BlockAlign", With([](PcmFormatFields& f) { f.nBlockAlign = 8; })},
        FormatCase{"EightBit", With([](PcmFormatFields& f) { f.wBitsPerSample = 8; })}),
    [](const ::testing::TestParamInfo<FormatCase>& test) { return std::string(test.param.name); });

TEST_F(CaptureIntakeTest, StartTimeIsWrittenOnceByTheFirstAcceptedBuffer) {
  std::int64_t startTime = -5;
  StartWav(1, "times.wav", &startTime);
  const std::vector<std::uint8_t> bytes = PairsToBytes(StereoTone(960));
  MediaBufferView untimed = capture_test::View(bytes.data(), 3840, 0, 0);
  untimed.hasTimes = false;
  // Its format is the accepted one; only the missing times keep it out.
  fe().Transform(untimed);
  PcmFormatFields mono = Pcm48kStereo16();
  mono.nChannels = 1;
  // The reverse case: it has times, but the wrong format.
  Feed(bytes, 111, 222, mono);
  EXPECT_EQ(startTime, -5);
  Feed(bytes, 123456, 200000);
  EXPECT_EQ(startTime, 123456);
  Feed(bytes, 999999, 1200000);
  EXPECT_EQ(startTime, 123456);
  const std::string file = Stop();
  EXPECT_EQ(Le32(file, 40), 2u * 3840u);  // neither rejected buffer was taken
}

TEST_F(CaptureIntakeTest, BuffersOfFewerThanFourBytesTakeNothing) {
  StartWav(2, "tiny.wav");
  const std::vector<std::uint8_t> bytes = PairsToBytes(StereoTone(100));
  // Moves the converter off its start state first, so that a stray reset by a short buffer would
  // show too.
  Feed(bytes, 0, 1);
  const ResamplerState converterBefore = fe().resampler();
  const std::int32_t fillBefore = fe().frameAssembly().frameFill;
  for (long length : {0L, 1L, 3L}) {
    fe().Transform(capture_test::View(bytes.data(), length, 1, 2));
    EXPECT_EQ(fe().resampler().resamplePosition, converterBefore.resamplePosition);
    EXPECT_EQ(fe().resampler().resamplePhase, converterBefore.resamplePhase);
    EXPECT_EQ(fe().frameAssembly().frameFill, fillBefore);
    EXPECT_EQ(fe().resampler().lastInputPair[0], converterBefore.lastInputPair[0]);
  }
  Stop();
}

// The WAV size limit (lowered here) in both WAV modes: the file takes the whole pairs that
// fit, the capture runs on until its stop without writing, and the status says why.
class SizeLimitTest : public CaptureIntakeTest, public ::testing::WithParamInterface<LONG> {};

TEST_P(SizeLimitTest, AFullWavFileStaysWholeWhileTheCaptureRunsOn) {
  // 20000 bytes are 5000 pairs, inside a buffer and inside a frame. At 48 kHz two buffers give
  // 15360 bytes and the third fits only in part; at 44.1 kHz four frames give 18432 and the fifth
  // fits only in part.
  constexpr std::uint32_t kLimit = 20000;
  frontEnd_ = std::make_unique<CaptureFrontEnd>(log_, clock_, sleeper_.Sleeper(),
                                                AllocateNamedBuffer, kLimit);
  StartWav(GetParam(), "full.wav");
  const std::vector<std::uint8_t> bytes = PairsToBytes(StereoTone(1920));
  for (int n = 0; n < 8; ++n) Feed(bytes, n * 400000, (n + 1) * 400000);
  // The writer meets the limit in its own time; the capture runs on until its stop all the same.
  EXPECT_EQ(fe().captureFlag(), 1);
  const std::string file = Stop();
  const qf_test::WavCaptureView view = qf_test::ReadWavCapture(file);
  EXPECT_EQ(view.problem, "");
  EXPECT_EQ(view.declaredBytes, kLimit);
  EXPECT_EQ(view.sampleBytes, kLimit);
  const CaptureStatus status = fe().status().Read();
  EXPECT_EQ(status.state, CaptureState::kSizeLimitReached);
  EXPECT_EQ(status.units, kLimit / 4);
  // The limit counts sample bytes; the 44 of the header come on top.
  EXPECT_EQ(status.bytes, 44u + kLimit);
  const std::string log = LogText();
  const std::string full = "Output wav file is full, audio not written \n";
  EXPECT_NE(log.find(full), std::string::npos);
  // The first and last match are the same place, so later buffers added no second message.
  EXPECT_EQ(log.find(full), log.rfind(full)) << "logged once";
}

INSTANTIATE_TEST_SUITE_P(Modes, SizeLimitTest, ::testing::Values(kCaptureWav48, kCaptureWav44));

TEST_F(CaptureIntakeTest, EveryStartBeginsFromTheStartState) {
  StartWav(2, "one.wav");
  const std::vector<std::uint8_t> bytes = PairsToBytes(StereoTone(1000));
  // 1000 pairs convert to 918 samples, short of the 1152 of a frame, so the fill stays above zero
  // after the stop.
  Feed(bytes, 0, 1);
  Stop();
  EXPECT_NE(fe().frameAssembly().frameFill, 0);  // the incomplete frame is left as it was
  StartWav(2, "two.wav");
  EXPECT_EQ(fe().frameAssembly().frameFill, 0);
  // Position 0 stands for the last pair of the previous buffer, so 1 with phase 0 makes the first
  // output the new capture's first pair itself, with nothing of the zeroed last pair mixed in.
  EXPECT_EQ(fe().resampler().resamplePosition, 1);
  EXPECT_EQ(fe().resampler().resamplePhase, 0u);
  EXPECT_EQ(fe().resampler().lastInputPair[0], 0);
  EXPECT_EQ(fe().resampler().lastInputPair[1], 0);
  Stop();
}

}  // namespace

}  // namespace quillfen
