// A capture front end with the pieces a filter would give it: an attached log, a clock double, and
// a scratch directory as the working directory. The stop's waits are recorded instead of spent.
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

class CaptureFixture : public ::testing::Test {
 protected:
  static constexpr REFERENCE_TIME kClockStart = 500000000;

  void SetUp() override {
    logPath_ = dir_.File("log.txt");
    std::FILE* stream = std::fopen(logPath_.c_str(), "w");
    ASSERT_NE(stream, nullptr);
    std::setvbuf(stream, nullptr, _IONBF, 0);  // the test reads the log while it is open
    log_.Attach(stream);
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
  std::string LogText() const { return ReadFile(logPath_); }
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

  ScratchDir dir_;
  DiagnosticLog log_;
  // Declared before the front end, which refers to it.
  StandaloneCaptureClock clock_{kClockStart};
  qf_test::RecordingSleeper sleeper_;
  std::unique_ptr<CaptureFrontEnd> frontEnd_;

 private:
  std::string logPath_;
  char previousDir_[4096] = {};
};

}  // namespace capture_test

}  // namespace quillfen

#endif  // QUILLFEN_TESTS_CAPTURE_CAPTURE_FIXTURE_H_
