// The host dies mid-capture: killed outright (SIGKILL, nothing runs after it), or its terminal
// closes (SIGHUP). A live recording must not lose what reached the disk before: the WAV file's
// header describes its samples up to the last second, an MPEG file holds whole frames, each the
// same as in the capture that was not cut off. A hang-up ends the capture as Ctrl-C does.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "tests/stress/host_process.h"
#include "tests/support/mpa_stream.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/signal_generators.h"
#include "tests/support/test_files.h"
#include "tests/support/wav_bytes.h"

namespace quillfen {

namespace stress_test {

namespace {

using qf_test::ReadFile;

struct KillCase {
  const char* name;
  const char* mode;       // --mode
  const char* extension;  // of the file the filter writes
  std::uint32_t rate;
  std::size_t appendBytes;  // the largest single append of the capture
};
void PrintTo(const KillCase& c, std::ostream* os) { *os << c.name; }

constexpr KillCase kKillCases[] = {
    {"Mpeg", "mpeg", ".mpa", 0, 0},
    {"Wav48", "wav48", ".wav", 48000, 3840},  // one 20 ms buffer
    {"Wav44", "wav44", ".wav", 44100, 4608},  // one frame
};

class KilledHost : public ::testing::TestWithParam<KillCase> {
 protected:
  // 20 s of two tones, as raw pairs.
  const std::string input_ =
      qf_test::PcmBytes(qf_test::GenerateSignal(qf_test::SignalKind::kTwoTones, 48000, 960000));
  qf_test::ScratchDir dir_;
};

TEST_P(KilledHost, LeavesAValidFileUpToWhatReachedTheDisk) {
  const KillCase& c = GetParam();
  // The same capture, not cut off.
  HostOnPipe whole(dir_.path(), {"-q", "--mode", c.mode, "-o", dir_.File("whole.mp2")});
  ASSERT_TRUE(whole.started());
  ASSERT_TRUE(whole.Write(input_));
  whole.CloseInput();
  ASSERT_EQ(whole.Wait(), 0) << whole.err();
  const std::string reference = ReadFile(dir_.File(std::string("whole") + c.extension));
  const std::string taken = dir_.File(std::string("take") + c.extension);

  HostOnPipe host(dir_.path(), {"-q", "--mode", c.mode, "-o", dir_.File("take.mp2")});
  ASSERT_TRUE(host.started());
  // Half the input at once, then the rest as a live source gives it, a buffer at a time: the
  // host is killed while the audio keeps coming.
  const std::size_t half = input_.size() / 2;
  std::thread feeder([&] {
    if (!host.Write(input_.substr(0, half))) return;
    for (std::size_t at = half; at < input_.size(); at += 3840) {
      if (!host.Write(input_.substr(at, 3840))) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  const bool grew = WaitForFileSize(taken, reference.size() / 3, 30.0);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  host.Signal(SIGKILL);
  const int status = host.Wait();
  // The feeder's next write fails on the reader-less pipe; only then is the pipe closed, so that
  // its descriptor cannot be reused under a write still in flight.
  feeder.join();
  host.CloseInput();
  ASSERT_TRUE(grew) << host.err();
  EXPECT_EQ(status, 128 + SIGKILL);

  const std::string file = ReadFile(taken);
  if (c.rate == 0) {
    ASSERT_EQ(qf_test::ParseMpaStream(reference).problem, "");
    const qf_test::MpaStream stream = qf_test::ParseMpaStream(file);
    EXPECT_EQ(stream.problem, "");
    EXPECT_GT(stream.frames.size(), 0u);
    EXPECT_LT(file.size(), reference.size());
    EXPECT_EQ(reference.compare(0, file.size(), file), 0) << "the frames differ from the capture";
    return;
  }
  ASSERT_EQ(WavProblems(reference, c.rate, reference.substr(44)), "");
  const std::string expected = reference.substr(44);
  if (c.rate == 48000) {
    EXPECT_EQ(expected, input_);
  }
  std::uint32_t declared = 0;
  std::size_t onDisk = 0;
  EXPECT_EQ(WavProblems(file, c.rate, expected, &declared, &onDisk), "");
  EXPECT_GT(declared, 0u);
  // The header lags the samples by at most a second and one append.
  EXPECT_LT(onDisk - declared, c.rate * 4 + c.appendBytes);
}

INSTANTIATE_TEST_SUITE_P(Modes, KilledHost, ::testing::ValuesIn(kKillCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(HungUpHost, FinishesTheCaptureAsAnInterruptDoes) {
  qf_test::ScratchDir dir;
  const std::string input =
      qf_test::PcmBytes(qf_test::GenerateSignal(qf_test::SignalKind::kTwoTones, 48000, 48000));
  HostOnPipe host(dir.path(), {"-q", "--mode", "wav48", "-o", dir.File("live.wav")});
  ASSERT_TRUE(host.started());
  ASSERT_TRUE(host.Write(input));
  // Every pair has reached the file; the pipe stays open, as a live source's does.
  ASSERT_TRUE(WaitForFileSize(dir.File("live.wav"), 44 + input.size(), 30.0)) << host.err();
  ASSERT_TRUE(host.Signal(SIGHUP));
  EXPECT_EQ(host.Wait(), 0) << host.err();
  host.CloseInput();
  EXPECT_NE(host.err().find("interrupted"), std::string::npos) << host.err();
  EXPECT_EQ(WholeWav48Problems(dir.File("live.wav"), input), "");
}

}  // namespace

}  // namespace stress_test

}  // namespace quillfen
