// quillfen-capture as a user meets it: the file it writes through the module and the graph is
// the capture front end's own for the same input, whatever the input's form; the built-in
// test programme decodes cleanly; and every refusal says why and leaves no file claimed.
#include <gtest/gtest.h>

#include <future>
#include <string>
#include <vector>

#include "capture/capture_front_end.h"
#include "capture/standalone_capture_clock.h"
#include "common/diagnostic_log.h"
#include "tests/support/decoder_runner.h"
#include "tests/support/mpa_stream.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/signal_generators.h"
#include "tests/support/test_files.h"
#include "tests/support/wav_bytes.h"

namespace quillfen {

namespace {

using qf_test::FileExists;
using qf_test::ProcessResult;
using qf_test::ReadFile;

// Both parameters are passed at the std::async call below, since a default argument is lost when a
// function is called through a pointer.
ProcessResult RunHost(std::vector<std::string> args, const std::string& stdinPath = "") {
  args.insert(args.begin(), QF_CAPTURE_BINARY);
  return qf_test::RunProcess(args, stdinPath);
}

// The file the capture front end writes for `pcm` in `mode`, fed in buffers of 960 pairs with
// the times the host gives them.
std::string CaptureDirectly(const std::string& pcm, LONG mode, const std::string& path) {
  DiagnosticLog log;
  StandaloneCaptureClock clock;
  // The front end gets a writable buffer for the name, and the file is read back under whatever
  // name the buffer holds at the end, not under `path`.
  std::vector<char> pathBuffer = qf_test::PathBuffer(path);
  {
    // Lives in an inner block so that it is destroyed before the file is read, and before the log
    // and the clock it was given.
    CaptureFrontEnd frontEnd(log, clock);
    frontEnd.SetAudioMode(mode);
    // The same call starts and stops: this one, with a path, begins the capture, and the one after
    // the loop ends it.
    frontEnd.StartOrStop(pathBuffer.data(), nullptr);
    const std::size_t bufferBytes = 960 * 4;
    for (std::size_t at = 0; at < pcm.size(); at += bufferBytes) {
      // The last buffer is shorter when the input does not divide evenly: 30000 pairs make 31
      // buffers of 960 and one of 240.
      const std::size_t length = std::min(bufferBytes, pcm.size() - at);
      MediaBufferView view;
      view.hasTimes = true;
      // Times count in units of 100 ns, and one pair at 48 kHz lasts 10000000 / 48000 = 625 / 3 of
      // them. Multiplying before dividing keeps the precision: pair 960 starts at 200000, which is
      // 20 ms. Each start equals the end of the buffer before, as both use the same formula.
      view.start = static_cast<REFERENCE_TIME>(at / 4 * 625 / 3);
      view.end = static_cast<REFERENCE_TIME>((at + length) / 4 * 625 / 3);
      // The view points into `pcm` without a copy, so `pcm` has to stay unchanged during
      // Transform.
      view.data = reinterpret_cast<const BYTE*>(pcm.data() + at);
      view.length = static_cast<LONG>(length);
      view.format = PcmFormatFields{1, 2, 48000, 4, 16};
      frontEnd.Transform(view);
    }
    frontEnd.StartOrStop(nullptr, nullptr);
  }
  return ReadFile(pathBuffer.data());
}

// A canonical 44-byte-header WAV whose data size field is replaced by `dataSize`, as a writer
// that streams leaves it.
std::string WithDataSize(std::string wav, std::uint32_t dataSize) {
  // Stores the value lowest byte first at offsets 40 to 43, so `wav` must hold its whole header.
  for (std::size_t i = 0; i < 4; ++i) wav[40 + i] = static_cast<char>((dataSize >> (8 * i)) & 0xFF);
  return wav;
}

// `option` goes to the host and `audioMode` to the front end, so both must name the same mode or
// the comparison fails. `extension` is what the host puts in place of .mp2.
struct ModeCase {
  const char* name;
  const char* option;
  LONG audioMode;
  const char* extension;
};
// Lets gtest print the case's name instead of the raw bytes of the struct.
void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }

class HostEqualsFrontEnd : public ::testing::TestWithParam<ModeCase> {};

// CaptureDirectly makes the expected file once inside the test process; the host then captures the
// same pairs in five forms, and each result must match it byte for byte.
TEST_P(HostEqualsFrontEnd, EveryFormOfTheInputGivesTheFrontEndsFile) {
  const ModeCase& c = GetParam();
  qf_test::ScratchDir dir;
  const std::string pcm =
      qf_test::PcmBytes(qf_test::GenerateSignal(qf_test::SignalKind::kMusicLike, 48000, 30000));
  const std::string wav =
      qf_test::WavFileBytes(qf_test::GenerateSignal(qf_test::SignalKind::kMusicLike, 48000, 30000));
  ASSERT_TRUE(qf_test::WriteBytes(dir.File("in.wav"), wav));
  ASSERT_TRUE(qf_test::WriteBytes(dir.File("in.raw"), pcm));
  // These two headers declare sizes that a streaming writer leaves; the samples behind them are
  // complete, so the same capture is expected.
  ASSERT_TRUE(qf_test::WriteBytes(dir.File("size0.wav"), WithDataSize(wav, 0)));
  ASSERT_TRUE(qf_test::WriteBytes(dir.File("sizeFF.wav"), WithDataSize(wav, 0xFFFFFFFFu)));
  const std::string expected = CaptureDirectly(pcm, c.audioMode, dir.File("direct.mp2"));
  // A WAV header alone takes 44 bytes. Without this check two captures that hold no audio would
  // count as equal.
  ASSERT_GT(expected.size(), 44u);

  struct Run {
    const char* label;
    std::vector<std::string> args;
    std::string stdinPath;
  };
  // The runs go on at the same time, so each has an output name of its own. in.raw has no header
  // at all: bytes on standard input that are no WAV are taken as 48 kHz stereo pairs.
  const std::vector<Run> runs = {
      {"wav file", {"-o", dir.File("file.mp2"), dir.File("in.wav")}, ""},
      {"raw stdin", {"-o", dir.File("raw.mp2"), "-"}, dir.File("in.raw")},
      {"wav stdin", {"-o", dir.File("wavin.mp2"), "-"}, dir.File("in.wav")},
      {"wav stdin, size 0", {"-o", dir.File("out0.mp2"), "-"}, dir.File("size0.wav")},
      {"wav stdin, size unknown", {"-o", dir.File("outFF.mp2"), "-"}, dir.File("sizeFF.wav")},
  };
  std::vector<std::future<ProcessResult>> results;
  for (const Run& run : runs) {
    std::vector<std::string> args = run.args;
    args.insert(args.begin(), {"-q", "--mode", c.option});
    // std::async copies `args` and the path into the task, so the thread does not depend on the
    // loop's local vector.
    results.push_back(std::async(std::launch::async, RunHost, args, run.stdinPath));
  }
  for (std::size_t i = 0; i < runs.size(); ++i) {
    SCOPED_TRACE(runs[i].label);
    const ProcessResult r = results[i].get();
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // The output name is at index 1 of the unchanged list; raw.mp2 loses its four last characters
    // and becomes raw.mpa or raw.wav.
    const std::string stem = runs[i].args[1].substr(0, runs[i].args[1].size() - 4);
    EXPECT_EQ(r.out, stem + c.extension + "\n");
    EXPECT_TRUE(ReadFile(stem + c.extension) == expected) << "the capture differs";
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, HostEqualsFrontEnd,
                         ::testing::Values(ModeCase{"Mpeg", "mpeg", 0, ".mpa"},
                                           ModeCase{"Wav48", "wav48", 1, ".wav"},
                                           ModeCase{"Wav44", "wav44", 2, ".wav"}),
                         [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

TEST(HostTestProgramme, WithoutInputCapturesTwentySecondsThatDecodeCleanly) {
  ASSERT_TRUE(qf_test::ProgramAvailable("ffmpeg") && qf_test::ProgramAvailable("mpg123"))
      << "ffmpeg and mpg123 are needed (./run-tests.sh installs them)";
  qf_test::ScratchDir dir;
  const ProcessResult r = RunHost({"-o", dir.File("programme.mp2")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, dir.File("programme.mpa") + "\n");
  // One summary line: duration, frames, size, bit rate, speed.
  EXPECT_EQ(r.err.rfind("captured 0:20.0: 765 frames, ", 0), 0u) << r.err;
  EXPECT_NE(r.err.find(" at 224 kbit/s, "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("x real time\n"), std::string::npos) << r.err;

  const std::string bytes = ReadFile(dir.File("programme.mpa"));
  const qf_test::MpaStream stream = qf_test::ParseMpaStream(bytes);
  EXPECT_EQ(stream.problem, "");
  // 882000 / 1152 is 765.6, and only whole frames are written.
  EXPECT_EQ(stream.frames.size(), 765u);  // 20 s at 44.1 kHz: 882000 samples
  // Two independent decoders have to accept the file without complaint. The lower bound is 765
  // frames of 1152 stereo samples less one frame, 1760256 values, which leaves room for a decoder
  // that returns slightly less.
  for (const auto& decode : {qf_test::DecodeWithFfmpeg(dir.File("programme.mpa")),
                             qf_test::DecodeWithMpg123(dir.File("programme.mpa"))}) {
    EXPECT_EQ(decode.exitCode, 0);
    EXPECT_EQ(decode.complaints, "");
    EXPECT_GE(decode.pcm.size(), 2u * 765 * 1152 - 2 * 1152);
  }

  // The programme is made the same way every time.
  const ProcessResult again = RunHost({"-q", "-o", dir.File("again.mp2")});
  ASSERT_EQ(again.exitCode, 0) << again.err;
  EXPECT_TRUE(ReadFile(dir.File("again.mpa")) == bytes);
}

// ---- Refusals --------------------------------------------------------------------------------

std::string PatchedLe16(std::string bytes, std::size_t at, std::uint16_t value) {
  bytes[at] = static_cast<char>(value & 0xFF);
  bytes[at + 1] = static_cast<char>(value >> 8);
  return bytes;
}

// The cases share one folder, and in.wav is written anew for each. After every run standard output
// must be empty, out.mpa absent and in.wav unchanged, so one case cannot disturb the next
// unnoticed.
TEST(HostRefusals, EachSaysWhyExitsNonZeroAndLeavesNoFileClaimed) {
  qf_test::ScratchDir dir;
  const std::vector<std::int16_t> tone =
      qf_test::GenerateSignal(qf_test::SignalKind::kTone1k, 48000, 4800);
  const std::string good = qf_test::WavFileBytes(tone);
  // Format tag 3 is float. 0xFFFE is the extensible form, whose real format stands in the
  // subformat: 3 is float again, and 2 is neither float nor PCM, which is 1.
  qf_test::WavLayout floatLayout;
  floatLayout.formatTag = 3;
  floatLayout.bitsPerSample = 32;
  qf_test::WavLayout extensibleLayout;
  extensibleLayout.formatTag = 0xFFFE;
  extensibleLayout.extensibleSubformat = 3;
  extensibleLayout.bitsPerSample = 32;
  qf_test::WavLayout otherExtensible;
  otherExtensible.formatTag = 0xFFFE;
  otherExtensible.extensibleSubformat = 2;
  const struct {
    const char* name;
    std::string inputBytes;  // written to in.wav
    std::vector<std::string> args;
    std::string stdinBytes;  // "-" reads these when not empty
    std::vector<std::string> says;
  } cases[] = {
      {"log names the input",
       good,
       {"--log", dir.path() + "/./in.wav", dir.File("in.wav")},
       "",
       {"the log '" + dir.path() + "/./in.wav' is the input file itself"}},
      {"log names the output",
       good,
       {"-o", dir.File("out.mp2"), "--log", dir.path() + "/./out.mpa", dir.File("in.wav")},
       "",
       {"is the output file itself"}},
      {"empty standard input",
       good,
       {"-o", dir.File("out.mp2"), "-"},
       "",
       {"nothing was captured", "standard input holds no audio",
        "a frame needs 1254 pairs (26 ms)"}},
      {"input shorter than a frame",
       qf_test::WavFileBytes(std::vector<std::int16_t>(tone.begin(), tone.begin() + 2 * 1200)),
       {"-o", dir.File("out.mp2"), dir.File("in.wav")},
       "",
       {"nothing was captured", "holds 1200 pairs (25 ms), less than one frame",
        "a frame needs 1254 pairs (26 ms)"}},
      {"float",
       qf_test::WavFileBytes(tone, floatLayout),
       {"-o", dir.File("out.mp2"), dir.File("in.wav")},
       "",
       {"48000 Hz, 2 channels, 32-bit float;", "ffmpeg -i ", "-ar 48000 -ac 2 -c:a pcm_s16le",
        "sox "}},
      {"extensible float",
       qf_test::WavFileBytes(tone, extensibleLayout),
       {"-o", dir.File("out.mp2"), dir.File("in.wav")},
       "",
       {"32-bit float", "ffmpeg -i "}},
      {"extensible, not PCM",
       qf_test::WavFileBytes(tone, otherExtensible),
       {"-o", dir.File("out.mp2"), dir.File("in.wav")},
       "",
       {"extensible without a PCM subformat", "ffmpeg -i "}},
      {"block size that does not fit",
       PatchedLe16(good, 32, 6),
       {"-o", dir.File("out.mp2"), dir.File("in.wav")},
       "",
       {"16-bit integer PCM, block size 6;", "ffmpeg -i "}},
      {"output named by the file on standard input",
       good,
       {"--mode", "wav48", "-o", dir.File("in.mp2"), "-"},
       "",
       {"is the input file itself"}},
      {"module that is not a shared object",
       good,
       {"--module", dir.File("in.wav"), "-o", dir.File("out.mp2"), dir.File("in.wav")},
       "",
       {"cannot load the filter's module quillfen.so; tried:\n  " + dir.File("in.wav") + ": "}},
      {"module without the class object export",
       good,
       {"--module", QF_PLATFORM_LIBRARY, "-o", dir.File("out.mp2"), dir.File("in.wav")},
       "",
       {"tried:\n  " QF_PLATFORM_LIBRARY ": no DllGetClassObject in it"}},
      {"WAV stream of the wrong rate on standard input",
       good,
       {"-o", dir.File("out.mp2"), "-"},
       qf_test::WavFileBytes(tone,
                             [] {
                               qf_test::WavLayout l;
                               l.sampleRate = 44100;
                               return l;
                             }()),
       {"standard input: the input is 44100 Hz", "ffmpeg -i INPUT"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(qf_test::WriteBytes(dir.File("in.wav"), c.inputBytes));
    std::string stdinPath;
    // Here the host must find that in.mp2, which becomes in.wav in this mode, is the very file
    // open on its standard input, so a copy in stdin.bin would not do.
    if (std::string(c.name) == "output named by the file on standard input") {
      stdinPath = dir.File("in.wav");
    } else if (!c.stdinBytes.empty() || std::string(c.name) == "empty standard input") {
      stdinPath = dir.File("stdin.bin");
      ASSERT_TRUE(qf_test::WriteBytes(stdinPath, c.stdinBytes));
    }
    const ProcessResult r = RunHost(c.args, stdinPath);
    EXPECT_EQ(r.exitCode, 1);
    // A path on standard output would claim a capture, so a refusal must print nothing there.
    EXPECT_EQ(r.out, "");
    for (const std::string& text : c.says) EXPECT_NE(r.err.find(text), std::string::npos) << r.err;
    EXPECT_FALSE(FileExists(dir.File("out.mpa")));
    EXPECT_TRUE(ReadFile(dir.File("in.wav")) == c.inputBytes) << "the input was changed";
  }
}

// The host stops the graph before it sends the stop command, so the filter finishes the file at
// once (a stopped filter has no buffer inside it; tests/filter/capture_stop_test.cc shows that
// such a stop spends no wait). The log proves the order: the graph's stop closes it, so the stop
// command's own line never reaches it.
TEST(HostStop, StopsTheGraphBeforeTheCapture) {
  qf_test::ScratchDir dir;
  const ProcessResult r =
      RunHost({"-q", "--log", dir.File("quick.log"), "-o", dir.File("quick.mp2")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(qf_test::ParseMpaStream(ReadFile(dir.File("quick.mpa"))).frames.size(), 765u);
  const std::string log = ReadFile(dir.File("quick.log"));
  const std::string closing = "\n--- Close Log --- \n";
  // Guards the subtraction below: with a shorter log it would wrap around to a huge position and
  // substr would throw.
  ASSERT_GE(log.size(), closing.size());
  EXPECT_EQ(log.substr(log.size() - closing.size()), closing);
  EXPECT_EQ(log.find("## Stop capturing"), std::string::npos);
}

// Help and version go to standard output with exit code 0. A bad option exits with 2 and shows the
// usage, which sets it apart from the refusals, which exit with 1.
TEST(HostCommandLine, HelpVersionAndIgnoredBitRate) {
  qf_test::ScratchDir dir;
  ProcessResult r = RunHost({"-h"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.out.find("-h, --help"), std::string::npos);
  EXPECT_NE(r.out.find(".mpa"), std::string::npos);
  r = RunHost({"--version"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out.rfind("quillfen-capture ", 0), 0u) << r.out;

  // A bad option shows the usage.
  r = RunHost({"--bitrate", "100"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("use one of 32 48 56 64 80 96 112 128 160 192 224 256 320 384"),
            std::string::npos);
  EXPECT_NE(r.err.find("Usage: quillfen-capture"), std::string::npos);

  const std::string input = dir.File("in.wav");
  ASSERT_TRUE(qf_test::WriteBytes(input, qf_test::WavFileBytes(qf_test::GenerateSignal(
                                             qf_test::SignalKind::kTone1k, 48000, 4800))));
  // 128 is a valid rate, so the only remark is that a WAV mode has no use for it. The capture
  // still succeeds, and -q does not silence the warning.
  r = RunHost({"-q", "--mode", "wav48", "--bitrate", "128", input});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "quillfen-capture: warning: --bitrate is ignored in the WAV modes\n");
}

}  // namespace

}  // namespace quillfen
