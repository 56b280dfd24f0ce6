// LoggedScratchTest: a scratch directory with a log attached in it, for the tests of the capture's
// pieces. CaptureFixture: a capture front end with the pieces a filter would give it: that log,
// a clock double, and the scratch directory as the working directory. The stop's waits are
// recorded instead of spent.
#ifndef QUILLFEN_TESTS_CAPTURE_CAPTURE_FIXTURE_H_
#define QUILLFEN_TESTS_CAPTURE_CAPTURE_FIXTURE_H_

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "capture/capture_front_end.h"
#include "capture/standalone_capture_clock.h"
#include "capture_test_support.h"
#include "tests/support/recording_sleeper.h"

namespace quillfen {

namespace capture_test {

class LoggedScratchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    logPath_ = dir_.File("log.txt");
    std::FILE* stream = std::fopen(logPath_.c_str(), "w");
    ASSERT_NE(stream, nullptr);
    std::setvbuf(stream, nullptr, _IONBF, 0);  // the test reads the log while it is open
    log_.Attach(stream);
  }
  std::string LogText() const { return ReadFile(logPath_); }

  ScratchDir dir_;
  DiagnosticLog log_;

 private:
  std::string logPath_;
};

class CaptureFixture : public LoggedScratchTest {
 protected:
  static constexpr REFERENCE_TIME kClockStart = 500000000;

  void SetUp() override {
    LoggedScratchTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NE(::getcwd(previousDir_, sizeof previousDir_), nullptr);
    ASSERT_EQ(::chdir(dir_.path().c_str()), 0);
    frontEnd_ = std::make_unique<CaptureFrontEnd>(log_, clock_, sleeper_.Sleeper());
  }

  void TearDown() override {
    frontEnd_.reset();
    log_.Attach(nullptr);
    ASSERT_EQ(::chdir(previousDir_), 0);
  }

  CaptureFrontEnd& fe() { return *frontEnd_; }
  std::string Path(const std::string& name) const { return dir_.File(name); }

  // Command 1 with a path held in a writable buffer that the test can read back.
  void StartOrStop(std::vector<char>& path, std::int64_t* startTime = nullptr) {
    fe().StartOrStop(path.data(), startTime);
  }
  static std::vector<char> PathBuffer(const std::string& path) { return qf_test::PathBuffer(path); }

  HRESULT Feed(const std::vector<std::uint8_t>& bytes, REFERENCE_TIME start, REFERENCE_TIME end,
               PcmFormatFields format = Pcm48kStereo16()) {
    return fe().Transform(View(bytes.data(), static_cast<long>(bytes.size()), start, end, format));
  }

  // Declared before the front end, which refers to it.
  StandaloneCaptureClock clock_{kClockStart};
  qf_test::RecordingSleeper sleeper_;
  std::unique_ptr<CaptureFrontEnd> frontEnd_;

 private:
  char previousDir_[4096] = {};
};

}  // namespace capture_test

}  // namespace quillfen

#endif  // QUILLFEN_TESTS_CAPTURE_CAPTURE_FIXTURE_H_
