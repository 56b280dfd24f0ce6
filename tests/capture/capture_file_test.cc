// The capture's one sink, on both kinds of file (a Layer II stream, whose frames are whole or
// nothing; a WAV file of sample pairs behind its header): the file it leaves when the capture
// finishes, when the process dies before the finish (the file as the disk holds it then: every
// unit reaches the system as it is appended), and when the disk fills; the faults of the open
// and of the writing; and what the status says of each.
#include "capture/capture_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "capture_fixture.h"

namespace quillfen {

namespace {

using capture_test::FileExists;
using capture_test::FileSizeLimit;
using capture_test::PathBuffer;
using capture_test::ReadFile;
using capture_test::ScratchDir;

constexpr std::size_t kFrameBytes = 731;   // a Layer II unit: a frame at 224 kbit/s
constexpr std::size_t kBlockBytes = 3840;  // a WAV unit: 960 pairs, 20 ms at 48 kHz
constexpr std::size_t kWavSecond = 192000;
constexpr int kUnits = 120;  // 2.4 s of WAV, past two header rewrites

// Unit `n` of `bytes` bytes, each unit different.
std::string Unit(int n, std::size_t bytes) {
  std::string unit(bytes, '\0');
  for (std::size_t i = 0; i < bytes; ++i) {
    unit[i] = static_cast<char>((static_cast<std::size_t>(n) * 7 + i) & 0xFF);
  }
  return unit;
}

// A sink over a scratch folder, with its log and its status board.
class SinkTest : public capture_test::LoggedScratchTest {
 protected:
  // Appends `units` units of `bytes`; returns all that was handed over.
  std::string AppendUnits(int units, std::size_t bytes) {
    std::string all;
    for (int n = 0; n < units; ++n) {
      const std::string unit = Unit(n, bytes);
      sink_.Append(reinterpret_cast<const std::uint8_t*>(unit.data()), unit.size());
      all += unit;
    }
    return all;
  }

  CaptureStatusBoard status_;
  CaptureFile sink_{log_, status_};
};

struct EndingCase {
  const char* name;
  bool wav;
  rlim_t fullAt;  // the disk is full at this file size; 0: room for everything
  bool finished;  // false: the process dies after the last append, before the finish
};
void PrintTo(const EndingCase& c, std::ostream* os) { *os << c.name; }

// The limits fall inside a frame and inside a pair.
constexpr EndingCase kEndingCases[] = {
    {"MpegFinished", false, 0, true},     {"MpegCutOff", false, 0, false},
    {"MpegDiskFull", false, 50000, true}, {"MpegDiskFullThenCutOff", false, 50000, false},
    {"WavFinished", true, 0, true},       {"WavCutOff", true, 0, false},
    {"WavDiskFull", true, 100002, true},  {"WavDiskFullThenCutOff", true, 100002, false},
};

class SinkEndingTest : public SinkTest, public ::testing::WithParamInterface<EndingCase> {};

TEST_P(SinkEndingTest, LeavesWholeUnitsThatTheFileDescribes) {
  const EndingCase& c = GetParam();
  const CaptureFileFormat format = c.wav ? WavCaptureFormat(kCaptureWav48) : MpegCaptureFormat();
  const std::size_t unitBytes = c.wav ? kBlockBytes : kFrameBytes;
  const std::size_t headerBytes = c.wav ? 44 : 0;
  std::vector<char> path = PathBuffer(dir_.File("take.mp2"));
  std::string appended;
  {
    FileSizeLimit limit(c.fullAt);
    ASSERT_TRUE(sink_.Open(path.data(), format));
    appended = AppendUnits(kUnits, unitBytes);
    if (c.finished) sink_.Finish();
  }
  EXPECT_STREQ(path.data(), dir_.File(c.wav ? "take.wav" : "take.mpa").c_str());
  const std::string file = ReadFile(path.data());

  // What stays on disk: everything, or up to the full disk the whole frames, or pairs.
  std::size_t kept = appended.size();
  if (c.fullAt != 0) {
    const std::size_t room = static_cast<std::size_t>(c.fullAt) - headerBytes;
    kept = c.wav ? room - room % 4 : room - room % kFrameBytes;
  }
  ASSERT_EQ(file.size(), headerBytes + kept);
  EXPECT_EQ(file.compare(headerBytes, kept, appended, 0, kept), 0) << "the units differ";
  if (c.wav) {
    const qf_test::WavCaptureView view = qf_test::ReadWavCapture(file);
    EXPECT_EQ(view.problem, "");
    EXPECT_EQ(view.sampleRate, 48000u);
    if (c.finished || c.fullAt != 0) {
      // The header is made true at the finish, and at once when the writing ends.
      EXPECT_EQ(view.declaredBytes, kept);
    } else {
      // Cut off, the header describes the samples up to the last second at least.
      EXPECT_LT(kept - view.declaredBytes, kWavSecond);
      EXPECT_GE(view.declaredBytes, kBlockBytes);
    }
  }

  const CaptureStatus status = status_.Read();
  const CaptureState running = c.finished ? CaptureState::kFinished : CaptureState::kCapturing;
  EXPECT_EQ(status.state, c.fullAt != 0 ? CaptureState::kWriteFailed : running);
  EXPECT_EQ(status.systemError, c.fullAt != 0 ? EFBIG : 0);
  EXPECT_EQ(status.mode, c.wav ? kCaptureWav48 : kCaptureMpeg);
  EXPECT_EQ(status.units, c.wav ? kept / 4 : kept / kFrameBytes);
  EXPECT_EQ(status.bytes, file.size());
  EXPECT_EQ(status_.path(), path.data());
  EXPECT_EQ(LogText(), c.fullAt != 0 ? format.writeFailedMessage : "");
}

INSTANTIATE_TEST_SUITE_P(Cases, SinkEndingTest, ::testing::ValuesIn(kEndingCases),
                         [](const auto& test) { return std::string(test.param.name); });

class SinkKindTest : public SinkTest, public ::testing::WithParamInterface<bool> {
 protected:
  CaptureFileFormat Format() const {
    return GetParam() ? WavCaptureFormat(kCaptureWav44) : MpegCaptureFormat();
  }
  std::size_t UnitBytes() const { return GetParam() ? kBlockBytes : kFrameBytes; }
};

TEST_P(SinkKindTest, AFileThatCannotBeCreatedIsRefused) {
  std::vector<char> path = PathBuffer(dir_.File("no/such/folder/take.mp2"));
  EXPECT_FALSE(sink_.Open(path.data(), Format()));
  EXPECT_FALSE(sink_.isOpen());
  EXPECT_STREQ(
      path.data(),
      dir_.File(GetParam() ? "no/such/folder/take.wav" : "no/such/folder/take.mpa").c_str());
  const CaptureStatus status = status_.Read();
  EXPECT_EQ(status.state, CaptureState::kCreateFailed);
  EXPECT_EQ(status.systemError, ENOENT);
  EXPECT_EQ(status.mode, GetParam() ? kCaptureWav44 : kCaptureMpeg);
  EXPECT_EQ(status_.path(), path.data());
  EXPECT_EQ(LogText(), Format().openFailedMessage);
  AppendUnits(2, UnitBytes());  // nothing happens
  sink_.Finish();
  EXPECT_EQ(status_.Read().state, CaptureState::kCreateFailed);
}

// The system lets the writing go on into a file that no path reaches any more; the capture is
// lost all the same, and the status says so (no write failed, so nothing is logged).
TEST_P(SinkKindTest, AFileRemovedWhileItIsWrittenIsReported) {
  std::vector<char> path = PathBuffer(dir_.File("gone.mp2"));
  ASSERT_TRUE(sink_.Open(path.data(), Format()));
  AppendUnits(3, UnitBytes());
  ASSERT_EQ(std::remove(path.data()), 0);
  AppendUnits(3, UnitBytes());
  EXPECT_EQ(status_.Read().state, CaptureState::kCapturing);
  sink_.Finish();
  const CaptureStatus status = status_.Read();
  EXPECT_EQ(status.state, CaptureState::kWriteFailed);
  EXPECT_EQ(status.systemError, ENOENT);
  EXPECT_EQ(LogText(), "");
}

TEST_P(SinkKindTest, AFullDeviceEndsTheWritingAtTheFirstWrite) {
  if (!FileExists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  std::vector<char> path = PathBuffer("/dev/full");
  if (GetParam()) {
    // A WAV file's header is written at the open: the file cannot be made.
    EXPECT_FALSE(sink_.Open(path.data(), Format()));
    EXPECT_EQ(status_.Read().state, CaptureState::kCreateFailed);
    EXPECT_EQ(status_.Read().systemError, ENOSPC);
    EXPECT_EQ(LogText(), Format().openFailedMessage);
    return;
  }
  ASSERT_TRUE(sink_.Open(path.data(), Format()));
  AppendUnits(5, UnitBytes());
  EXPECT_FALSE(sink_.accepting());
  sink_.Finish();
  const CaptureStatus status = status_.Read();
  EXPECT_EQ(status.state, CaptureState::kWriteFailed);
  EXPECT_EQ(status.systemError, ENOSPC);
  EXPECT_EQ(status.units, 0u);
  EXPECT_EQ(LogText(), Format().writeFailedMessage);
}

TEST_P(SinkKindTest, ASecondOpenFinishesTheFirstFileAndStartsAfresh) {
  std::vector<char> first = PathBuffer(dir_.File("first.mp2"));
  std::vector<char> second = PathBuffer(dir_.File("second.mp2"));
  ASSERT_TRUE(sink_.Open(first.data(), Format()));
  const std::string one = AppendUnits(2, UnitBytes());
  ASSERT_TRUE(sink_.Open(second.data(), Format()));
  EXPECT_EQ(status_.Read().units, 0u);
  const std::string two = AppendUnits(1, UnitBytes());
  sink_.Finish();
  const std::size_t header = GetParam() ? 44 : 0;
  EXPECT_EQ(ReadFile(first.data()).substr(header), one);
  EXPECT_EQ(ReadFile(second.data()).substr(header), two);
  EXPECT_EQ(status_.Read().state, CaptureState::kFinished);
  EXPECT_EQ(status_.path(), second.data());
}

INSTANTIATE_TEST_SUITE_P(Kinds, SinkKindTest, ::testing::Values(false, true),
                         [](const auto& test) { return test.param ? "Wav" : "Mpeg"; });

// The data reaches the most the WAV header can describe (lowered here): the pairs that fit
// are written, then nothing more, and the file stays whole.
TEST_F(SinkTest, WavAppendingStopsAtTheSizeLimitWithTheWholePairsThatFit) {
  std::vector<char> path = PathBuffer(dir_.File("limit.wav"));
  ASSERT_TRUE(sink_.Open(path.data(), WavCaptureFormat(kCaptureWav48, 10002)));
  const std::string appended = AppendUnits(5, kBlockBytes);
  EXPECT_FALSE(sink_.accepting());
  EXPECT_EQ(status_.Read().state, CaptureState::kSizeLimitReached);
  sink_.Finish();
  const std::string file = ReadFile(path.data());
  const qf_test::WavCaptureView view = qf_test::ReadWavCapture(file);
  EXPECT_EQ(view.problem, "");
  EXPECT_EQ(view.declaredBytes, 10000u);
  EXPECT_EQ(view.sampleBytes, 10000u);
  EXPECT_EQ(file.substr(44), appended.substr(0, 10000));
  const CaptureStatus status = status_.Read();
  EXPECT_EQ(status.state, CaptureState::kSizeLimitReached);
  EXPECT_EQ(status.units, 2500u);
  EXPECT_EQ(status.systemError, 0);
  EXPECT_EQ(LogText(), "Output wav file is full, audio not written \n");
}

TEST_F(SinkTest, TheFullLimitKeepsTheRiffSizeInThirtyTwoBits) {
  EXPECT_EQ(kWavMaxDataBytes + 36u, 0xFFFFFFFFu);
  EXPECT_EQ(WavCaptureFormat(kCaptureWav48).maxDataBytes, kWavMaxDataBytes);
}

}  // namespace

}  // namespace quillfen
