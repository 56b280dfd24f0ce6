// The capture front end meets a fault of its disk, each capture in a child process. A disk that
// fills mid-capture: the child's files may not grow past a limit (RLIMIT_FSIZE, SIGXFSZ
// ignored: every write past it fails as on a full disk, at an exact byte). The file must stay
// valid as far as it got: an MPEG capture ends with its last whole frame, equal to the same
// frames of a capture that had room, a WAV capture with its last whole pair and a header that
// says so; the failure is logged once, and the status says so with the system's error. A
// process killed while its disk is held and the audio waits in the capture's queue: the file is
// valid up to what reached the disk, and holds exactly that.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>

#include "capture/capture_front_end.h"
#include "capture/standalone_capture_clock.h"
#include "tests/stress/host_process.h"
#include "tests/support/mpa_stream.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/signal_generators.h"
#include "tests/support/test_files.h"
#include "tests/support/wav_bytes.h"
#include "tests/support/writer_gate.h"

namespace quillfen {

namespace stress_test {

namespace {

using qf_test::ReadFile;

// Exit codes of the child.
constexpr int kWroteAll = 10;
constexpr int kWriteFailed = 11;
constexpr int kNotStarted = 12;
constexpr int kOtherEnd = 13;  // the status says neither

constexpr std::size_t kBufferBytes = 3840;  // 20 ms

// 5 s of two tones.
std::string Input() {
  return qf_test::PcmBytes(qf_test::GenerateSignal(qf_test::SignalKind::kTwoTones, 48000, 240000));
}

// Hands all of `pcm` to the front end in buffers of 20 ms.
void FeedAll(CaptureFrontEnd& frontEnd, const std::string& pcm) {
  for (std::size_t at = 0; at < pcm.size(); at += kBufferBytes) {
    MediaBufferView view;
    view.hasTimes = true;
    view.start = static_cast<REFERENCE_TIME>(at) * 625 / 12;
    view.end = view.start + 200000;
    view.data = reinterpret_cast<const BYTE*>(pcm.data() + at);
    view.length = static_cast<LONG>(kBufferBytes);
    view.format = kCapturedPcmFormat;
    frontEnd.Transform(view);
  }
}

// Captures 5 s of two tones in `mode` into `path` in a child process whose files may hold at
// most `fileSizeLimit` bytes (0: no limit), with its log at `logPath`. Returns the child's
// exit code.
int CaptureInChild(LONG mode, const std::string& path, const std::string& logPath,
                   rlim_t fileSizeLimit) {
  const std::string pcm = Input();
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    struct rlimit unlimited = {};
    ::getrlimit(RLIMIT_FSIZE, &unlimited);
    if (fileSizeLimit > 0) {
      ::signal(SIGXFSZ, SIG_IGN);
      const struct rlimit limit = {fileSizeLimit, unlimited.rlim_max};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // The log is kept in memory while the limit holds, which would stop it as well (the
    // capture's writer may meet the full disk only after many buffers were logged), and put in
    // its file at the end.
    DiagnosticLog log;
    char* logText = nullptr;
    std::size_t logBytes = 0;
    std::FILE* stream = ::open_memstream(&logText, &logBytes);
    if (stream != nullptr) log.Attach(stream);
    StandaloneCaptureClock clock;
    int code;
    {
      CaptureFrontEnd frontEnd(log, clock, [](DWORD) {});
      frontEnd.SetAudioMode(mode);
      std::vector<char> buffer = qf_test::PathBuffer(path);
      frontEnd.StartOrStop(buffer.data(), nullptr);
      if (frontEnd.captureFlag() != 1) ::_exit(kNotStarted);
      FeedAll(frontEnd, pcm);
      frontEnd.StartOrStop(nullptr, nullptr, BuffersInFlight::kNone);
      const CaptureStatus status = frontEnd.status().Read();
      if (status.state == CaptureState::kWriteFailed && status.systemError == EFBIG) {
        code = kWriteFailed;
      } else {
        code = status.state == CaptureState::kFinished ? kWroteAll : kOtherEnd;
      }
    }
    log.Close();
    ::setrlimit(RLIMIT_FSIZE, &unlimited);
    if (std::FILE* file = std::fopen(logPath.c_str(), "w")) {
      if (logText != nullptr) std::fwrite(logText, 1, logBytes, file);
      std::fclose(file);
    }
    std::free(logText);
    ::_exit(code);
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

struct FullDiskCase {
  const char* name;
  LONG mode;
  const char* file;    // the name written for "take.mp2"
  std::uint32_t rate;  // 0 for MPEG
  const char* message;
  rlim_t limit;
};
void PrintTo(const FullDiskCase& c, std::ostream* os) { *os << c.name; }

// Limits that fall inside a frame and inside a pair.
constexpr FullDiskCase kFullDiskCases[] = {
    {"Mpeg", 0, "take.mpa", 0, "Could not write output mp2 file \n", 65536},
    {"MpegFirstFrame", 0, "take.mpa", 0, "Could not write output mp2 file \n", 500},
    {"Wav48", 1, "take.wav", 48000, "Could not write output wav file \n", 65537},
    {"Wav44", 2, "take.wav", 44100, "Could not write output wav file \n", 65538},
    {"WavFirstBuffer", 1, "take.wav", 48000, "Could not write output wav file \n", 1046},
};

class FullDisk : public ::testing::TestWithParam<FullDiskCase> {
 protected:
  qf_test::ScratchDir dir_;
};

TEST_P(FullDisk, CaptureEndsWithItsLastWholeFrameOrPair) {
  const FullDiskCase& c = GetParam();
  const std::string wholeFile = std::string("whole") + (c.rate == 0 ? ".mpa" : ".wav");
  ASSERT_EQ(CaptureInChild(c.mode, dir_.File("whole.mp2"), dir_.File("whole.log"), 0), kWroteAll);
  const std::string whole = ReadFile(dir_.File(wholeFile));
  ASSERT_GT(whole.size(), c.limit);

  ASSERT_EQ(CaptureInChild(c.mode, dir_.File("take.mp2"), dir_.File("take.log"), c.limit),
            kWriteFailed);
  const std::string file = ReadFile(dir_.File(c.file));
  EXPECT_LE(file.size(), c.limit);
  const std::string log = ReadFile(dir_.File("take.log"));
  EXPECT_EQ(log.find(c.message), log.rfind(c.message)) << "logged once";
  EXPECT_NE(log.find(c.message), std::string::npos) << log;
  if (c.rate == 0) {
    EXPECT_EQ(qf_test::ParseMpaStream(file).problem, "");
    EXPECT_EQ(whole.compare(0, file.size(), file), 0) << "the frames differ from the capture";
    // Not more than one frame (at most 732 bytes at 224 kbit/s) short of the limit.
    EXPECT_GT(file.size() + 732, c.limit);
    return;
  }
  std::uint32_t declared = 0;
  std::size_t onDisk = 0;
  EXPECT_EQ(WavProblems(file, c.rate, whole.substr(44), &declared, &onDisk), "");
  EXPECT_LE(onDisk - declared, 3u) << "whole pairs up to the limit are declared";
}

INSTANTIATE_TEST_SUITE_P(Cases, FullDisk, ::testing::ValuesIn(kFullDiskCases),
                         [](const auto& test) { return std::string(test.param.name); });

// Starts a capture of all of Input() in `mode` into `path` in a child process whose writer
// writes `written` units and is then held, as by a disk that stalls, while the rest of the
// audio is queued; kills the child (SIGKILL, nothing runs after it) once every buffer is
// queued and the writer is held. True when that went as planned.
bool KillWithUnitsQueued(LONG mode, const std::string& path, int written) {
  const std::string pcm = Input();
  int ready[2];
  if (::pipe(ready) != 0) return false;
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(ready[0]);
    DiagnosticLog log;
    StandaloneCaptureClock clock;
    qf_test::WriterGate gate(written);
    WriteBehindConfig config;
    config.gate = gate.Gate();
    CaptureFrontEnd frontEnd(
        log, clock, [](DWORD) {}, AllocateNamedBuffer, kWavMaxDataBytes, config);
    frontEnd.SetAudioMode(mode);
    std::vector<char> buffer = qf_test::PathBuffer(path);
    frontEnd.StartOrStop(buffer.data(), nullptr);
    if (frontEnd.captureFlag() != 1) ::_exit(kNotStarted);
    FeedAll(frontEnd, pcm);
    gate.WaitUntilHeld();  // the units before are in the file
    const char byte = 1;
    if (::write(ready[1], &byte, 1) != 1) ::_exit(kOtherEnd);
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char byte = 0;
  const bool queued = pid > 0 && ::read(ready[0], &byte, 1) == 1;
  ::close(ready[0]);
  if (pid > 0) ::kill(pid, SIGKILL);
  int status = 0;
  const bool killed = pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFSIGNALED(status) &&
                      WTERMSIG(status) == SIGKILL;
  return queued && killed;
}

struct QueuedKillCase {
  const char* name;
  LONG mode;
  const char* file;         // the name written for "take.mp2"
  std::uint32_t rate;       // 0 for MPEG
  std::size_t headerBytes;  // before the units
  std::size_t unitBytes;    // of a WAV unit: a 20 ms buffer, a converted frame
};
void PrintTo(const QueuedKillCase& c, std::ostream* os) { *os << c.name; }

constexpr QueuedKillCase kQueuedKillCases[] = {
    {"Mpeg", 0, "take.mpa", 0, 0, 0},
    {"Wav48", 1, "take.wav", 48000, 44, kBufferBytes},
    {"Wav44", 2, "take.wav", 44100, 44, 4608},
};

class KilledWithUnitsQueued : public ::testing::TestWithParam<QueuedKillCase> {
 protected:
  qf_test::ScratchDir dir_;
};

TEST_P(KilledWithUnitsQueued, LeavesAValidFileOfWhatReachedTheDisk) {
  const QueuedKillCase& c = GetParam();
  constexpr int kWritten = 100;  // about 2 s or 2.6 s of the 5 s
  ASSERT_EQ(CaptureInChild(c.mode, dir_.File("whole.mp2"), dir_.File("whole.log"), 0), kWroteAll);
  const std::string whole = ReadFile(dir_.File(c.rate == 0 ? "whole.mpa" : "whole.wav"));
  ASSERT_TRUE(KillWithUnitsQueued(c.mode, dir_.File("take.mp2"), kWritten));
  const std::string file = ReadFile(dir_.File(c.file));
  if (c.rate == 0) {
    const qf_test::MpaStream stream = qf_test::ParseMpaStream(file);
    EXPECT_EQ(stream.problem, "");
    EXPECT_EQ(stream.frames.size(), static_cast<std::size_t>(kWritten));
    EXPECT_EQ(whole.compare(0, file.size(), file), 0) << "the frames differ from the capture";
    return;
  }
  const std::size_t data = static_cast<std::size_t>(kWritten) * c.unitBytes;
  ASSERT_EQ(file.size(), c.headerBytes + data);
  std::uint32_t declared = 0;
  std::size_t onDisk = 0;
  EXPECT_EQ(WavProblems(file, c.rate, whole.substr(44), &declared, &onDisk), "");
  EXPECT_EQ(file.compare(44, data, whole, 44, data), 0) << "the samples differ from the capture";
  // The header describes the samples up to the last second at least.
  EXPECT_LT(data - declared, std::size_t{c.rate} * 4);
}

INSTANTIATE_TEST_SUITE_P(Modes, KilledWithUnitsQueued, ::testing::ValuesIn(kQueuedKillCases),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace

}  // namespace stress_test

}  // namespace quillfen
