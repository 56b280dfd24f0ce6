// The WAV file's own guarantees: the header always describes what the file holds, also when
// writes fail or the size fields would overflow.
#include "capture/wav_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <vector>

#include "capture_test_support.h"

namespace quillfen {

namespace {

using capture_test::Le32;
using capture_test::ReadFile;
using capture_test::ScratchDir;

std::string LoggedText(const std::string& path) { return ReadFile(path); }

class WavFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    logPath_ = dir_.File("log.txt");
    std::FILE* stream = std::fopen(logPath_.c_str(), "w");
    std::setvbuf(stream, nullptr, _IONBF, 0);
    log_.Attach(stream);
  }
  // The buffer holds the path of `name` in the scratch directory.
  std::vector<char> PathBuffer(const std::string& name) {
    return qf_test::PathBuffer(dir_.File(name));
  }
  ScratchDir dir_;
  DiagnosticLog log_;
  std::string logPath_;
};

TEST_F(WavFileTest, AppendingStopsWhereTheSizeFieldsWouldOverflow) {
  WavCaptureFile wav(log_, 10000);
  std::vector<char> path = PathBuffer("limit.wav");
  ASSERT_EQ(wav.OpenWavCapture(path.data(), 48000), 0);
  const std::vector<std::uint8_t> buffer(3840, 0x11);
  wav.Append(buffer.data(), 3840);
  wav.Append(buffer.data(), 3840);
  wav.Append(buffer.data(), 3840);  // would pass the limit: not written
  wav.Append(buffer.data(), 4);     // nor anything after it
  wav.Append(buffer.data(), 3840);
  EXPECT_EQ(wav.wavDataBytes(), 7680u);
  wav.FinishWavCapture();
  const std::string file = ReadFile(path.data());
  EXPECT_EQ(file.size(), 44u + 7680u);
  EXPECT_EQ(Le32(file, 4), 7680u + 36u);
  EXPECT_EQ(Le32(file, 40), 7680u);
  EXPECT_EQ(LoggedText(logPath_), "Output wav file is full, audio not written \n");
}

TEST_F(WavFileTest, TheFullLimitKeepsTheRiffSizeInThirtyTwoBits) {
  EXPECT_EQ(kWavMaxDataBytes + 36u, 0xFFFFFFFFu);
}

TEST_F(WavFileTest, FailedWritesAreLoggedOnceAndNotCounted) {
  // Writes past 10044 bytes fail (EFBIG) for this process.
  ::signal(SIGXFSZ, SIG_IGN);
  rlimit previous{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
  rlimit limited = previous;
  limited.rlim_cur = 44 + 10000 + 2;  // not on a pair boundary
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);

  WavCaptureFile wav(log_);
  std::vector<char> path = PathBuffer("full.wav");
  ASSERT_EQ(wav.OpenWavCapture(path.data(), 48000), 0);
  std::vector<std::uint8_t> buffer(3840);
  for (std::size_t i = 0; i < buffer.size(); ++i) buffer[i] = static_cast<std::uint8_t>(i);
  for (int n = 0; n < 5; ++n) wav.Append(buffer.data(), 3840);
  const std::uint32_t kept = wav.wavDataBytes();
  wav.FinishWavCapture();
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &previous), 0);

  EXPECT_EQ(kept, 10000u);  // whole pairs only
  const std::string file = ReadFile(path.data());
  EXPECT_EQ(Le32(file, 40), kept);
  EXPECT_EQ(Le32(file, 4), kept + 36u);
  EXPECT_GE(file.size(), 44u + kept);
  EXPECT_LE(file.size(), 44u + kept + 3u);  // at most the stray bytes of the torn pair
  EXPECT_EQ(LoggedText(logPath_), "Could not write output wav file \n");
}

TEST_F(WavFileTest, AFileWhoseHeaderCannotBeWrittenIsNotOpened) {
  WavCaptureFile wav(log_);
  char path[] = "/dev/full";
  EXPECT_EQ(wav.OpenWavCapture(path, 44100), -1);
  EXPECT_FALSE(wav.isOpen());
  EXPECT_EQ(LoggedText(logPath_), "Could not open output wav file \n");
}

}  // namespace

}  // namespace quillfen
