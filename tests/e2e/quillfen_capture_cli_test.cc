// quillfen-capture run as a program: the inputs it accepts and refuses, its options, the path
// it prints and the file it leaves. A 48 kHz WAV capture hands the input through unchanged,
// so its data chunk must equal the input's samples byte for byte.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <future>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/decoder_runner.h"
#include "tests/support/little_endian.h"
#include "tests/support/mpa_stream.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/signal_generators.h"
#include "tests/support/test_files.h"
#include "tests/support/wav_bytes.h"

extern char** environ;

namespace quillfen {

namespace {

using qf_test::FileExists;
using qf_test::Le32;
using qf_test::ProcessResult;
using qf_test::ReadFile;
using qf_test::WavLayout;

// The host spawned with its standard input from a pipe that the test writes and, where asked,
// its standard error into a pipe that the test reads.
struct PipedHost {
  pid_t pid = -1;
  int input = -1;   // the write end of the host's standard input
  int errors = -1;  // the read end of its standard error, or -1
};

// Spawns QF_CAPTURE_BINARY with `args` (the program name is added); false when a pipe or the
// spawn failed.
bool SpawnOnPipe(std::vector<const char*> args, bool readErrors, PipedHost* host) {
  int fds[2];
  int errFds[2] = {-1, -1};
  if (::pipe(fds) != 0 || (readErrors && ::pipe(errFds) != 0)) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
  posix_spawn_file_actions_addclose(&actions, fds[1]);
  if (readErrors) {
    posix_spawn_file_actions_adddup2(&actions, errFds[1], 2);
    posix_spawn_file_actions_addclose(&actions, errFds[0]);
  }
  args.insert(args.begin(), QF_CAPTURE_BINARY);
  args.push_back(nullptr);
  const int spawned = ::posix_spawn(&host->pid, args[0], &actions, nullptr,
                                    const_cast<char**>(args.data()), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[0]);
  if (readErrors) ::close(errFds[1]);
  host->input = fds[1];
  host->errors = errFds[0];
  return spawned == 0;
}

// Everything the host wrote to its standard error, once it has gone; closes the pipe.
std::string ReadErrors(PipedHost& host) {
  std::string err;
  char chunk[512];
  ssize_t n = 0;
  while ((n = ::read(host.errors, chunk, sizeof chunk)) > 0) {
    err.append(chunk, static_cast<std::size_t>(n));
  }
  ::close(host.errors);
  host.errors = -1;
  return err;
}

class CaptureCliTest : public ::testing::Test {
 protected:
  ProcessResult Run(std::vector<std::string> args, const std::string& stdinPath = "") {
    args.insert(args.begin(), QF_CAPTURE_BINARY);
    return qf_test::RunProcess(args, stdinPath);
  }
  std::string WriteWav(const std::string& name, const std::vector<std::int16_t>& samples,
                       const WavLayout& layout = {}) {
    const std::string path = dir_.File(name);
    EXPECT_TRUE(qf_test::WriteBytes(path, qf_test::WavFileBytes(samples, layout)));
    return path;
  }

  qf_test::ScratchDir dir_;
  // 0.1 s of two tones: 4800 pairs.
  const std::vector<std::int16_t> pcm_ =
      qf_test::GenerateSignal(qf_test::SignalKind::kTwoTones, 48000, 4800);
};

// ---- Inputs that are read ------------------------------------------------------------------

struct LayoutCase {
  const char* name;
  WavLayout layout;
  std::size_t pairsExpected;  // of the 4800 in the file
  bool warns;
};
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

WavLayout Extensible() {
  WavLayout l;
  l.formatTag = 0xFFFE;
  return l;
}
WavLayout ListBeforeData() {
  WavLayout l;
  l.listChunkBeforeData = true;
  return l;
}
WavLayout FormatLast() {
  WavLayout l;
  l.formatAfterData = true;
  l.listChunkBeforeData = true;
  return l;
}
WavLayout CutShort() {
  WavLayout l;
  l.declaredDataBytes = 4800 * 4 + 96000;  // the file ends 96000 bytes early
  return l;
}
WavLayout SizeNeverFilledIn() {
  WavLayout l;
  l.declaredDataBytes = 0xFFFFFFFFu;
  return l;
}

class CaptureCliLayoutTest : public CaptureCliTest,
                             public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(CaptureCliLayoutTest, Wav48CaptureHoldsTheInputSamples) {
  const LayoutCase& c = GetParam();
  const std::string input = WriteWav("in.wav", pcm_, c.layout);
  const ProcessResult r = Run({"--quiet", "--mode", "wav48", "-o", dir_.File("out.mp2"), input});
  ASSERT_TRUE(r.started);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, dir_.File("out.wav") + "\n");
  EXPECT_EQ(!r.err.empty(), c.warns) << r.err;
  const std::string out = ReadFile(dir_.File("out.wav"));
  ASSERT_GE(out.size(), 44u);
  EXPECT_EQ(Le32(out, 40), c.pairsExpected * 4);
  EXPECT_EQ(out.substr(44), qf_test::PcmBytes(pcm_).substr(0, c.pairsExpected * 4));
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, CaptureCliLayoutTest,
    ::testing::Values(LayoutCase{"Plain", WavLayout{}, 4800, false},
                      LayoutCase{"Extensible", Extensible(), 4800, false},
                      LayoutCase{"OddListChunkBeforeData", ListBeforeData(), 4800, false},
                      LayoutCase{"FormatAfterData", FormatLast(), 4800, false},
                      LayoutCase{"DataCutShort", CutShort(), 4800, true},
                      LayoutCase{"DataSizeNeverFilledIn", SizeNeverFilledIn(), 4800, false}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

// ---- Inputs that are refused -----------------------------------------------------------------

struct RefusedCase {
  const char* name;
  WavLayout layout;
};
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

WavLayout With(std::uint32_t rate, std::uint16_t channels, std::uint16_t bits,
               std::uint16_t tag = 1, std::uint16_t subformat = 1) {
  WavLayout l;
  l.sampleRate = rate;
  l.channels = channels;
  l.bitsPerSample = bits;
  l.formatTag = tag;
  l.extensibleSubformat = subformat;
  return l;
}

class CaptureCliRefusedTest : public CaptureCliTest,
                              public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(CaptureCliRefusedTest, FormatOtherThan48kStereo16IsRefused) {
  const std::string input = WriteWav("in.wav", pcm_, GetParam().layout);
  const ProcessResult r = Run({"-o", dir_.File("out.mp2"), input});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("a capture needs 48000 Hz, 2 channels, 16-bit integer PCM"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_FALSE(FileExists(dir_.File("out.mpa")));
}

INSTANTIATE_TEST_SUITE_P(Formats, CaptureCliRefusedTest,
                         ::testing::Values(RefusedCase{"Rate44100", With(44100, 2, 16)},
                                           RefusedCase{"Mono", With(48000, 1, 16)},
                                           RefusedCase{"EightBit", With(48000, 2, 8)},
                                           RefusedCase{"TwentyFourBit", With(48000, 2, 24)},
                                           RefusedCase{"FloatTag", With(48000, 2, 16, 3)},
                                           RefusedCase{"ExtensibleFloat",
                                                       With(48000, 2, 16, 0xFFFE, 3)},
                                           RefusedCase{"SixChannels", With(48000, 6, 16)}),
                         [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

TEST_F(CaptureCliTest, FilesThatAreNotUsableWavAreRefused) {
  const std::string wav = qf_test::WavFileBytes(pcm_);
  const struct {
    const char* name;
    std::string bytes;
    const char* says;
  } cases[] = {
      {"empty", "", "not a WAV file"},
      {"text", "hello, this is not audio at all", "not a WAV file"},
      {"header only", wav.substr(0, 12), "no format chunk"},
      {"no data chunk", wav.substr(0, 36), "no data chunk"},
      {"fmt cut short", wav.substr(0, 20) + std::string(4, '\0'), "format chunk is cut short"},
      {"short fmt", wav.substr(0, 16) + std::string("\x0c\0\0\0", 4) + std::string(12, '\0'),
       "format chunk is too short (12 bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string input = dir_.File("bad.wav");
    ASSERT_TRUE(qf_test::WriteBytes(input, c.bytes));
    const ProcessResult r = Run({"-o", dir_.File("out.mp2"), input});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_FALSE(FileExists(dir_.File("out.mpa")));
  }

  ProcessResult r = Run({dir_.File("missing.wav")});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("cannot open"), std::string::npos) << r.err;
  r = Run({dir_.path()});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("is a directory"), std::string::npos) << r.err;
}

// ---- The command line ------------------------------------------------------------------------

TEST_F(CaptureCliTest, BadCommandLinesExitWithStatus2) {
  const std::string input = WriteWav("in.wav", pcm_);
  const struct {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"--frobnicate", input}, "unknown option '--frobnicate'"},
      {{"--bitrate", "100", input}, "unsupported bit rate '100'"},
      {{"--bitrate", "224k", input}, "unsupported bit rate"},
      {{"--bitrate=0", input}, "unsupported bit rate"},
      {{"--mode", "mp3", input}, "unknown mode 'mp3'"},
      {{"--buffer-ms", "0", input}, "buffer length '0'"},
      {{"--buffer-ms", "20000", input}, "buffer length"},
      {{"--buffer-ms", "x", input}, "buffer length"},
      {{input, "-o"}, "option '-o' needs a value"},
      {{"--output=", input}, "output path is empty"},
      {{"-o", "-", input}, "not standard output"},
      {{input, input}, "more than one input"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.says);
    const ProcessResult r = Run(c.args);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("--help"), std::string::npos);
    EXPECT_EQ(r.out, "");
  }
}

TEST_F(CaptureCliTest, HelpPrintsTheUsage) {
  const ProcessResult r = Run({"--help"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out.rfind("Usage: quillfen-capture [options] [INPUT]\n", 0), 0u);
  EXPECT_NE(r.out.find("--bitrate KBPS"), std::string::npos);
  EXPECT_EQ(r.err, "");
}

TEST_F(CaptureCliTest, PrintsThePathActuallyWrittenAndKeepsTheLog) {
  const std::string input = WriteWav("take.wav", pcm_);
  // Without -o: the input's name with the mode's extension.
  ProcessResult r = Run({"--bitrate", "128", "--log", dir_.File("log.txt"), input});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, dir_.File("take.mpa") + "\n");
  const qf_test::MpaStream stream = qf_test::ParseMpaStream(ReadFile(dir_.File("take.mpa")));
  EXPECT_EQ(stream.problem, "");
  ASSERT_EQ(stream.frames.size(), 3u);  // 4800 pairs -> 4410 samples
  EXPECT_EQ(stream.frames[0].bitrateIndex, 8);
  const std::string log = ReadFile(dir_.File("log.txt"));
  EXPECT_EQ(log.rfind("\nAudioMode:0\n\nPass VideoClock:", 0), 0u) << log;
  EXPECT_NE(log.find(" OutputBitrate:8\n\n## Start capturing \n\n"), std::string::npos) << log;
  EXPECT_NE(log.find("\nFrame: Start:0.000000 End:0.020000 \n"), std::string::npos);
  // The filter closes its log when the graph stops, before the capture's stop.
  const std::string closing = "\n--- Close Log --- \n";
  ASSERT_GE(log.size(), closing.size());
  EXPECT_EQ(log.substr(log.size() - closing.size()), closing);

  // A dot in a folder's name is no extension: the file keeps its name.
  ASSERT_EQ(::mkdir(dir_.File("out.d").c_str(), 0755), 0);
  r = Run({"-q", "-o", dir_.File("out.d/a"), input});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, dir_.File("out.d/a") + "\n");
  EXPECT_TRUE(FileExists(dir_.File("out.d/a")));
  EXPECT_FALSE(FileExists(dir_.File("out.mpa")));

  // A four-letter extension is kept as it is.
  r = Run({"-o", dir_.File("take.mpeg"), input});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, dir_.File("take.mpeg") + "\n");
  EXPECT_TRUE(FileExists(dir_.File("take.mpeg")));
}

TEST_F(CaptureCliTest, OutputThatCannotBeCreatedFails) {
  const std::string input = WriteWav("in.wav", pcm_);
  const ProcessResult r = Run({"-o", dir_.File("no-such-dir/take.mp2"), input});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("cannot create the output '" + dir_.File("no-such-dir/take.mpa") + "'"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(r.out, "");
}

TEST_F(CaptureCliTest, FailedWritesAreNotReportedAsSuccess) {
  if (!FileExists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  const std::string input = WriteWav("in.wav", pcm_);
  for (const char* mode : {"mpeg", "wav48", "wav44"}) {
    const ProcessResult r = Run({"--mode", mode, "-o", "/dev/full", input});
    EXPECT_EQ(r.exitCode, 1) << mode;
    EXPECT_NE(r.err.find("'/dev/full'"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "") << mode;
  }
}

TEST_F(CaptureCliTest, NeverOverwritesItsInput) {
  const std::string input = WriteWav("take.wav", pcm_);
  const std::string before = ReadFile(input);
  // Named by another spelling of the same file, the output is refused.
  ProcessResult r = Run({"--mode", "wav44", "-o", dir_.path() + "/./take.mp2", input});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("is the input file itself"), std::string::npos) << r.err;
  EXPECT_EQ(ReadFile(input), before);

  // The default names of the WAV modes never name a WAV input.
  const std::pair<const char*, const char*> modes[] = {{"wav44", "take-44k.wav"},
                                                       {"wav48", "take-48k.wav"}};
  for (const auto& [mode, name] : modes) {
    r = Run({"-q", "--mode", mode, input});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, dir_.File(name) + "\n");
    EXPECT_EQ(ReadFile(input), before);
  }
}

// ---- Standard input --------------------------------------------------------------------------

TEST_F(CaptureCliTest, RawStandardInputInAnyBufferLengthGivesTheSameStream) {
  const std::vector<std::int16_t> pcm =
      qf_test::GenerateSignal(qf_test::SignalKind::kMusicLike, 48000, 24000);
  const std::string raw = dir_.File("in.raw");
  ASSERT_TRUE(qf_test::WriteBytes(raw, qf_test::PcmBytes(pcm)));
  const std::string wav = WriteWav("in.wav", pcm);

  // The runs go side by side, each a host process of its own.
  auto fromFileRun = std::async(std::launch::async, [&] {
    return Run({"-q", "-o", dir_.File("file.mp2"), wav});
  });
  auto in20Run = std::async(std::launch::async, [&] {
    return Run({"-q", "-o", dir_.File("raw20.mp2"), "-"}, raw);
  });
  auto in7Run = std::async(std::launch::async, [&] {
    return Run({"-q", "--buffer-ms", "7", "-o", dir_.File("raw7.mp2"), "-"}, raw);
  });
  const ProcessResult fromFile = fromFileRun.get();
  const ProcessResult in20 = in20Run.get();
  const ProcessResult in7 = in7Run.get();
  for (const ProcessResult* r : {&fromFile, &in20, &in7}) {
    EXPECT_EQ(r->exitCode, 0) << r->err;
    EXPECT_EQ(r->err, "");
  }
  const std::string reference = ReadFile(dir_.File("file.mpa"));
  EXPECT_EQ(qf_test::ParseMpaStream(reference).frames.size(), 19u);  // 22050 samples
  // The converter carries its position across buffers, so the division does not matter.
  EXPECT_EQ(ReadFile(dir_.File("raw20.mpa")), reference);
  EXPECT_EQ(ReadFile(dir_.File("raw7.mpa")), reference);
}

TEST_F(CaptureCliTest, RawInputEndingInAPartialPairDropsItAndFails) {
  const std::string raw = dir_.File("in.raw");
  ASSERT_TRUE(qf_test::WriteBytes(raw, qf_test::PcmBytes(pcm_) + "\x01\x02\x03"));
  const ProcessResult r = Run({"--mode", "wav48", "-o", dir_.File("out.wav"), "-"}, raw);
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_NE(r.err.find("incomplete pair (3 bytes)"), std::string::npos) << r.err;
  EXPECT_EQ(ReadFile(dir_.File("out.wav")).substr(44), qf_test::PcmBytes(pcm_));
}

TEST_F(CaptureCliTest, FailedReadOfStandardInputIsAnError) {
  // A directory as standard input: it opens, and every read of it fails.
  const ProcessResult r = Run({"-o", dir_.File("out.mp2"), "-"}, dir_.path());
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find(std::string("reading standard input failed: ") + std::strerror(EISDIR)),
            std::string::npos)
      << r.err;
  EXPECT_EQ(r.out, "");
}

// A live recording into a full disk ends at the first failed write, with the pipe still open
// and feeding: it does not wait for the end of the input to say so.
TEST_F(CaptureCliTest, FullDiskEndsALiveCaptureAtTheFirstFailure) {
  // A WAV capture's open already writes its header, so /dev/full refuses it at the start; an
  // MPEG stream meets the full disk at its first flush, in the middle of the capture.
  if (!FileExists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  PipedHost host;
  ASSERT_TRUE(SpawnOnPipe({"-q", "-o", "/dev/full", "-"}, true, &host));
  ASSERT_GE(::fcntl(host.input, F_SETPIPE_SZ, 1 << 20), 1 << 20);

  // Two seconds of audio, more than any write buffer holds; the pipe then stays open.
  const std::string bytes =
      qf_test::PcmBytes(qf_test::GenerateSignal(qf_test::SignalKind::kMusicLike, 48000, 96000));
  ASSERT_EQ(::write(host.input, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  int status = 0;
  pid_t done = 0;
  for (int i = 0; i < 1000 && done == 0; ++i) {
    done = ::waitpid(host.pid, &status, WNOHANG);
    if (done == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (done == 0) {
    ::kill(host.pid, SIGKILL);
    ::waitpid(host.pid, &status, 0);
  }
  ::close(host.input);
  const std::string err = ReadErrors(host);
  ASSERT_NE(done, 0) << "the capture went on after the failed write";
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_NE(err.find("writing '/dev/full' failed after "), std::string::npos) << err;
}

// Ctrl-C while a pipe has not yet given anything: nothing is captured, and the host says so.
TEST_F(CaptureCliTest, InterruptBeforeAnyAudioCapturesNothing) {
  const std::string out = dir_.File("idle.mp2");
  PipedHost host;
  ASSERT_TRUE(SpawnOnPipe({"-o", out.c_str(), "-"}, true, &host));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the host waits for input
  ASSERT_EQ(::kill(host.pid, SIGINT), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(host.pid, &status, 0), host.pid);
  ::close(host.input);
  const std::string err = ReadErrors(host);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_NE(err.find("interrupted before any audio arrived: nothing was captured"),
            std::string::npos)
      << err;
  EXPECT_FALSE(FileExists(dir_.File("idle.mpa")));
}

// A live recording from a pipe ends with Ctrl-C: the capture must still be finished, keeping
// every whole frame that arrived.
TEST_F(CaptureCliTest, InterruptFinishesTheCaptureOfAnOpenPipe) {
  const std::string out = dir_.File("live.mp2");
  PipedHost host;
  ASSERT_TRUE(SpawnOnPipe({"-o", out.c_str(), "-"}, false, &host));

  // 0.1 s of audio (4 frames once converted), then the pipe stays open and silent.
  const std::string bytes = qf_test::PcmBytes(pcm_);
  ASSERT_EQ(::write(host.input, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  // The file appears at the start, after the host has set up its handling of the interrupt.
  for (int i = 0; i < 1000 && !FileExists(dir_.File("live.mpa")); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the buffers reach the intake
  ASSERT_EQ(::kill(host.pid, SIGINT), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(host.pid, &status, 0), host.pid);
  ::close(host.input);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);

  const qf_test::MpaStream stream = qf_test::ParseMpaStream(ReadFile(dir_.File("live.mpa")));
  EXPECT_EQ(stream.problem, "");
  EXPECT_EQ(stream.frames.size(), 3u);  // 4800 pairs -> 4410 samples
  if (qf_test::ProgramAvailable("ffmpeg")) {
    const qf_test::DecodeResult decoded = qf_test::DecodeWithFfmpeg(dir_.File("live.mpa"));
    EXPECT_EQ(decoded.exitCode, 0);
    EXPECT_EQ(decoded.complaints, "");
  }
}

}  // namespace

}  // namespace quillfen
