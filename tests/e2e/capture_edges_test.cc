// quillfen-capture with what users hand a command-line audio tool: other containers, the 64-bit
// WAV form, the same bytes as a file, on standard input and through a FIFO, devices, pipes and
// terminals as outputs, logs and inputs, names that exist already. Each answer is the same
// whichever way the bytes come, and every refusal leaves the files as they were.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <future>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/decoder_runner.h"
#include "tests/support/mpa_stream.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/signal_generators.h"
#include "tests/support/test_files.h"
#include "tests/support/wav_bytes.h"

// POSIX leaves this declaration to the program. RunOnTerminal hands it to posix_spawn, so the host
// gets the same environment as the tests.
extern char** environ;

namespace quillfen {

namespace {

using qf_test::FileExists;
using qf_test::ProcessResult;
using qf_test::ReadFile;

// Puts the host's path in front as argv[0], so callers list only the arguments that follow it.
// `stdinPath` names a file or FIFO for the host to read as standard input.
ProcessResult RunHost(std::vector<std::string> args, const std::string& stdinPath = "") {
  args.insert(args.begin(), QF_CAPTURE_BINARY);
  return qf_test::RunProcess(args, stdinPath);
}

// Fills in the placeholders of the case tables. `from` must not be empty: an empty text is found
// at every position and the loop would not end.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
    text.replace(at, from.size(), to);
    // The search goes on behind the inserted text, so a replacement that itself contains `from` is
    // not replaced again without end.
    at += to.size();
  }
  return text;
}

// Overwrites four bytes, lowest first; `bytes` must reach at least to `at + 4`. For example 38398
// is 0x95FE and is stored as FE 95 00 00. Offset 40 of the 44-byte WAV header is the size of the
// data chunk.
std::string SetLe32(std::string bytes, std::size_t at, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  return bytes;
}

// Writes `bytes` into the FIFO at `path` once a reader has opened it.
std::future<void> FeedFifo(const std::string& path, const std::string& bytes) {
  // The lambda copies both strings, so the thread does not depend on the caller's. The future must
  // be kept: one from std::async waits for its task when destroyed, so dropping it at the call
  // would block before the host is even started.
  return std::async(std::launch::async, [path, bytes] {
    const int fd = ::open(path.c_str(), O_WRONLY);
    if (fd < 0) return;
    for (std::size_t at = 0; at < bytes.size();) {
      // write may take fewer bytes than it is offered, so the loop goes on from `at`. A failure
      // ends it, and the close that follows gives the reader its end of input.
      const ssize_t n = ::write(fd, bytes.data() + at, bytes.size() - at);
      if (n <= 0) break;
      at += static_cast<std::size_t>(n);
    }
    ::close(fd);
  });
}

// Everything written into the FIFO at `path` by the writers that open it, until the last closes.
std::future<std::string> DrainFifo(const std::string& path) {
  // Opening a FIFO for reading waits for a writer, hence the separate thread: the caller can go on
  // and start the host that will write. If the open fails, the text is empty.
  return std::async(std::launch::async, [path] {
    std::string text;
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return text;
    char chunk[4096];
    ssize_t n = 0;
    while ((n = ::read(fd, chunk, sizeof chunk)) > 0)
      text.append(chunk, static_cast<std::size_t>(n));
    ::close(fd);
    return text;
  });
}

// The fixture's in.wav is 48 kHz stereo with 9600 pairs of 4 bytes, so 38400 bytes of samples
// follow its 44-byte header. Byte counts, pair counts and the 7 frames expected below follow from
// these numbers.
class CaptureEdges : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so a test does not start without
    // its input file.
    ASSERT_TRUE(qf_test::WriteBytes(dir_.File("in.wav"), qf_test::WavFileBytes(samples_)));
  }
  qf_test::ScratchDir dir_;
  // 0.2 s of two tones.
  const std::vector<std::int16_t> samples_ =
      qf_test::GenerateSignal(qf_test::SignalKind::kTwoTones, 48000, 9600);
};

// ---- Other containers, and the 64-bit WAV --------------------------------------------------

TEST_F(CaptureEdges, OtherContainersAreRefusedByNameAsFilesAndOnStandardInput) {
  ASSERT_TRUE(qf_test::ProgramAvailable("ffmpeg"))
      << "ffmpeg is needed (./run-tests.sh installs it)";
  const struct {
    const char* extension;
    const char* says;
  } cases[] = {{"flac", "a FLAC stream"},
               {"aiff", "an AIFF file"},
               {"ogg", "an Ogg stream"},
               {"mp3", "an MP3 file"},
               {"w64", "a Wave64 file"}};
  // ffmpeg picks the container from the extension of the file it writes, so one command line
  // serves the whole table. Each result is then offered twice, by name and as standard input, and
  // both must give the same refusal.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.extension);
    const std::string converted = dir_.File(std::string("in.") + c.extension);
    // -nostdin keeps ffmpeg away from the standard input of the test run.
    const ProcessResult made = qf_test::RunProcess(
        {"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", dir_.File("in.wav"), converted});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    for (const bool onStdin : {false, true}) {
      const ProcessResult r = onStdin ? RunHost({"-o", dir_.File("out.mp2"), "-"}, converted)
                                      : RunHost({"-o", dir_.File("out.mp2"), converted});
      EXPECT_EQ(r.exitCode, 1) << onStdin;
      EXPECT_NE(r.err.find(std::string(": the input is ") + c.says), std::string::npos) << r.err;
      EXPECT_NE(r.err.find("convert it with: ffmpeg -i "), std::string::npos) << r.err;
      EXPECT_EQ(r.out, "");
      // The host puts the mode's own extension in place of .mp2, so out.mpa is the name that a
      // wrongly accepted input would leave behind.
      EXPECT_FALSE(FileExists(dir_.File("out.mpa")));
    }
  }
}

// Two RF64 files are read: one that ffmpeg could finish, and one written to `-`, ffmpeg's pipe
// output, where it does not go back to fill in the sizes even if the shell redirects it to a file.
// In the `sh -c` call the first argument after the script is $0 and the second $1.
TEST_F(CaptureEdges, Rf64IsReadAsWavAsAFileOnStandardInputAndThroughAPipe) {
  ASSERT_TRUE(qf_test::ProgramAvailable("ffmpeg"))
      << "ffmpeg is needed (./run-tests.sh installs it)";
  const std::string rf64 = dir_.File("rf64.wav");
  ProcessResult made = qf_test::RunProcess({"ffmpeg", "-nostdin", "-v", "error", "-y", "-i",
                                            dir_.File("in.wav"), "-rf64", "always", rf64});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  // Proves that the file really has the 64-bit form; a plain RIFF file would pass the rest and
  // show nothing.
  ASSERT_EQ(ReadFile(rf64).substr(0, 4), "RF64");
  // What ffmpeg writes into a pipe: its sizes left unknown.
  made = qf_test::RunProcess({"sh", "-c",
                              "ffmpeg -nostdin -v error -i \"$0\" -rf64 always -f wav - > \"$1\"",
                              dir_.File("in.wav"), dir_.File("piped.rf64")});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  const std::string pcm = qf_test::PcmBytes(samples_);
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string stdinPath;
  } runs[] = {
      {"file", {"-o", dir_.File("file.mp2"), rf64}, ""},
      {"standard input", {"-o", dir_.File("stdin.mp2"), "-"}, rf64},
      {"piped form as a file", {"-o", dir_.File("piped.mp2"), dir_.File("piped.rf64")}, ""},
      {"piped form on standard input",
       {"-o", dir_.File("pipedin.mp2"), "-"},
       dir_.File("piped.rf64")},
  };
  for (const auto& run : runs) {
    SCOPED_TRACE(run.name);
    // The options go into a copy, so that in `run.args` the output name stays at index 1, where
    // the check below looks for it.
    std::vector<std::string> args = run.args;
    args.insert(args.begin(), {"-q", "--mode", "wav48"});
    const ProcessResult r = RunHost(args, run.stdinPath);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // Cuts the four characters of ".mp2" and adds the mode's extension: stdin.mp2 becomes
    // stdin.wav.
    const std::string out = ReadFile(run.args[1].substr(0, run.args[1].size() - 4) + ".wav");
    // The size is tested first because substr throws when it starts behind the end. EXPECT_TRUE
    // keeps a mismatch from printing the binary samples.
    EXPECT_TRUE(out.size() > 44 && out.substr(44) == pcm) << out.size() << " bytes";
  }
}

// ---- One answer, whichever way the bytes come ------------------------------------------------

struct EndingCase {
  const char* name;
  // A function and not finished bytes, because the table is static while the WAV is built inside
  // the test. Lambdas without captures convert to this pointer type.
  std::string (*bytes)(const std::string& wav);
  int exitCode;
  std::size_t pairs;  // in the capture
  const char* says;   // in the messages, with NAME for the input's name; "" for none
};
// gtest finds this function through the argument's type and shows the case's name in its messages,
// where it would otherwise dump the bytes of the struct.
void PrintTo(const EndingCase& c, std::ostream* os) { *os << c.name; }

// The cut case keeps 28003 of 38400 data bytes: 7000 whole pairs and 3 bytes over, and 7000 / 48
// gives 145 ms. A declared size of 38398 is 9599 pairs and 2 bytes. Sizes of 0 and 0xFFFFFFFF
// count as unknown, so the data is read to its end without a complaint.
const EndingCase kEndings[] = {
    {"Whole", [](const std::string& w) { return w; }, 0, 9600, ""},
    {"CutInsideAPair", [](const std::string& w) { return w.substr(0, 44 + 4 * 7000 + 3); }, 1, 7000,
     "NAME: the data ends before the size its header gives (38400 bytes declared, 28003 present); "
     "captured what is there\nquillfen-capture: NAME: the input ends in an incomplete pair (3 "
     "bytes), which was dropped; 'OUT' holds the 7000 pairs (145 ms) before it"},
    {"DeclaredSizeEndsInsideAPair", [](const std::string& w) { return SetLe32(w, 40, 38398); }, 1,
     9599, "NAME: the input ends in an incomplete pair (2 bytes)"},
    {"DataSizeZero", [](const std::string& w) { return SetLe32(w, 40, 0); }, 0, 9600, ""},
    {"DataSizeUnknown", [](const std::string& w) { return SetLe32(w, 40, 0xFFFFFFFFu); }, 0, 9600,
     ""},
};

// CaptureEdges already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring a second Test base.
class SameAnswer : public CaptureEdges, public ::testing::WithParamInterface<EndingCase> {};

TEST_P(SameAnswer, AsAFileOnStandardInputAndThroughAFifo) {
  const EndingCase& c = GetParam();
  const std::string bytes = c.bytes(qf_test::WavFileBytes(samples_));
  const std::string file = dir_.File("case.wav");
  ASSERT_TRUE(qf_test::WriteBytes(file, bytes));
  ASSERT_EQ(::mkfifo(dir_.File("input.fifo").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo(dir_.File("stdin.fifo").c_str(), 0600), 0);
  // Only whole pairs are expected in the capture: for the cut case 7000 * 4 = 28000 bytes, without
  // the 3 left over.
  const std::string pcm = qf_test::PcmBytes(samples_).substr(0, c.pairs * 4);

  const struct {
    const char* name;
    std::string input;      // INPUT
    std::string stdinPath;  // what standard input reads
    std::string fifo;       // a FIFO to feed, or empty
    std::string shownAs;    // the input's name in the messages
  } ways[] = {
      {"file", file, "", "", file},
      {"standard input from the file", "-", file, "", "standard input"},
      {"standard input from a pipe", "-", dir_.File("stdin.fifo"), dir_.File("stdin.fifo"),
       "standard input"},
      {"FIFO as INPUT", dir_.File("input.fifo"), "", dir_.File("input.fifo"),
       dir_.File("input.fifo")},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.name);
    const std::string out = dir_.File("out.wav");
    std::future<void> feeding;
    // The feeder has to start before RunHost, which returns only when the host has ended: a reader
    // opening the FIFO waits for a writer, so the host's input would not open.
    if (!way.fifo.empty()) feeding = FeedFifo(way.fifo, bytes);
    const ProcessResult r = RunHost({"-q", "--mode", "wav48", "-o", out, way.input}, way.stdinPath);
    if (feeding.valid()) feeding.get();
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    const std::string says = ReplaceAll(ReplaceAll(c.says, "NAME", way.shownAs), "OUT", out);
    // Any text contains an empty one, so a find would prove nothing here; a case without a message
    // must leave standard error empty instead.
    if (says.empty()) {
      EXPECT_EQ(r.err, "");
    } else {
      EXPECT_NE(r.err.find(says), std::string::npos) << r.err;
    }
    // The path is printed only when the exit code is 0. A shortened input still leaves its capture
    // on disk, as the check below shows, but standard output stays empty.
    EXPECT_EQ(r.out, c.exitCode == 0 ? out + "\n" : "");
    const std::string written = ReadFile(out);
    EXPECT_TRUE(written.size() >= 44 && written.substr(44) == pcm) << written.size() << " bytes";
  }
}

// The generator supplies the last part of each test's name; gtest accepts only letters, digits and
// underscores there, and the names must differ from each other.
INSTANTIATE_TEST_SUITE_P(Endings, SameAnswer, ::testing::ValuesIn(kEndings),
                         [](const auto& test) { return std::string(test.param.name); });

// ---- Outputs and logs ------------------------------------------------------------------------

struct PathCase {
  const char* name;
  // The arguments before INPUT; DIR stands for the scratch folder.
  std::vector<std::string> args;
  int exitCode;
  const char* out;   // standard output, DIR standing for the folder
  const char* says;  // a part of standard error
};
void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

// Arguments ask for .mp2 while the expected names end in .mpa, since the host swaps the extension;
// devices keep their names. The summary's 200 ms are 9600 pairs at 48 kHz, and 7 frames are what
// fits: 8820 samples at 44.1 kHz hold 7 whole frames of 1152.
const PathCase kPathCases[] = {
    {"NullDeviceAsOutput", {"-o", "/dev/null"}, 0, "/dev/null\n", "captured 200 ms: 7 frames"},
    {"NullDeviceAsOutputAndLog", {"-o", "/dev/null", "--log", "/dev/null"}, 0, "/dev/null\n", ""},
    {"StandardOutputAsOutput",
     {"-o", "/dev/stdout"},
     1,
     "",
     "the output '/dev/stdout' is standard output, which carries the path of the file written"},
    {"StandardErrorAsOutput",
     {"-o", "/dev/stderr"},
     1,
     "",
     "the output '/dev/stderr' is standard error"},
    {"StandardOutputAsLog",
     {"-o", "DIR/out.mp2", "--log", "/dev/stdout"},
     1,
     "",
     "use --log /dev/stderr"},
    // Standard error is a file here; a terminal and a pipe take the log (below).
    {"StandardErrorFileAsLog",
     {"-o", "DIR/out.mp2", "--log", "/dev/stderr"},
     1,
     "",
     "is standard error, which is a file here"},
    {"FullDeviceAsLog",
     {"-o", "DIR/out.mp2", "--log", "/dev/full"},
     1,
     "DIR/out.mpa\n",
     "the log '/dev/full' could not be written: No space left on device; it lacks messages, "
     "while the capture is complete"},
    {"LogInAMissingFolder",
     {"-o", "DIR/out.mp2", "--log", "DIR/none/x.log"},
     1,
     "",
     "cannot create the log 'DIR/none/x.log': No such file or directory"},
    {"LogADanglingLinkToTheOutput",
     {"-o", "DIR/out.mp2", "--log", "DIR/dangling.log"},
     1,
     "",
     "the log 'DIR/dangling.log' is the output file itself"},
    {"NoClobberOutput",
     {"-n", "-o", "DIR/old.mp2"},
     1,
     "",
     "the output 'DIR/old.mpa' exists; it is left as it is (-n)"},
    {"NoClobberLog",
     {"--no-clobber", "-o", "DIR/out.mp2", "--log", "DIR/old.log"},
     1,
     "",
     "the log 'DIR/old.log' exists; it is left as it is (-n)"},
    {"NoClobberTakesTheNullDevice",
     {"-n", "-o", "/dev/null", "--log", "/dev/null"},
     0,
     "/dev/null\n",
     ""},
    {"OverwritesWithoutNoClobber",
     {"-o", "DIR/old.mp2", "--log", "DIR/old.log"},
     0,
     "DIR/old.mpa\n",
     ""},
};

class OutputPaths : public CaptureEdges, public ::testing::WithParamInterface<PathCase> {};

TEST_P(OutputPaths, WrittenOrRefusedAsTheyAre) {
  const PathCase& c = GetParam();
  // The whole table depends on these devices, so a system without one of them skips before any
  // file is made.
  for (const char* device : {"/dev/null", "/dev/full"}) {
    if (!FileExists(device)) GTEST_SKIP() << "no " << device << " here";
  }
  // A relative link target is resolved from the link's own folder, so this points to out.mpa
  // beside it, which does not exist yet. The host must notice that log and output would be one
  // file before it creates either.
  ASSERT_EQ(::symlink("out.mpa", dir_.File("dangling.log").c_str()), 0);
  ASSERT_TRUE(qf_test::WriteBytes(dir_.File("old.mpa"), "an earlier take"));
  ASSERT_TRUE(qf_test::WriteBytes(dir_.File("old.log"), "an earlier log"));
  std::vector<std::string> args;
  for (const std::string& arg : c.args) args.push_back(ReplaceAll(arg, "DIR", dir_.path()));
  args.push_back(dir_.File("in.wav"));
  const ProcessResult r = RunHost(args);
  EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
  EXPECT_EQ(r.out, ReplaceAll(c.out, "DIR", dir_.path()));
  EXPECT_NE(r.err.find(ReplaceAll(c.says, "DIR", dir_.path())), std::string::npos) << r.err;
  // In this one case both earlier files must be replaced; in the others both must keep their
  // bytes. Comparing against `!overwrites` checks the two directions with the same lines.
  const bool overwrites = std::string(c.name) == "OverwritesWithoutNoClobber";
  EXPECT_EQ(ReadFile(dir_.File("old.mpa")) == "an earlier take", !overwrites);
  EXPECT_EQ(ReadFile(dir_.File("old.log")) == "an earlier log", !overwrites);
  // A capture that stands is whole; a refused one made nothing.
  const std::string out = ReplaceAll(c.out, "DIR", dir_.path());
  // Standard output decides here, not the exit code: with /dev/full as the log the host exits with
  // 1 yet names a complete capture. The last character, a newline, is cut off to get the path.
  // Null device runs go to the other branch.
  if (out.size() > 1 && out.find(dir_.path()) == 0) {
    EXPECT_EQ(qf_test::ParseMpaStream(ReadFile(out.substr(0, out.size() - 1))).frames.size(), 7u);
  } else {
    EXPECT_FALSE(FileExists(dir_.File("out.mpa")));
  }
  // Clearing up after a run must not take the device node away, which a process with enough rights
  // could do.
  EXPECT_TRUE(FileExists("/dev/null"));
}

INSTANTIATE_TEST_SUITE_P(Paths, OutputPaths, ::testing::ValuesIn(kPathCases),
                         [](const auto& test) { return std::string(test.param.name); });

// The log into a pipe that another program reads (a FIFO, as `--log >(cat)` gives): it gets the
// whole log, and the capture ends.
TEST_F(CaptureEdges, LogIntoAPipeIsReadByItsReader) {
  const std::string fifo = dir_.File("log.fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The reader is started first: a writer's open of a FIFO waits until someone reads it, and
  // RunHost does not return before the host ends.
  std::future<std::string> log = DrainFifo(fifo);
  const ProcessResult r =
      RunHost({"-q", "-o", dir_.File("out.mp2"), "--log", fifo, dir_.File("in.wav")});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, dir_.File("out.mpa") + "\n");
  const std::string text = log.get();
  // rfind with position 0 can match only at the start, so this means that the log begins with the
  // text.
  EXPECT_EQ(text.rfind("\nAudioMode:0\n", 0), 0u) << text;
  EXPECT_NE(text.find("\n--- Close Log --- \n"), std::string::npos);
}

// ---- Terminals and standard input ------------------------------------------------------------

// The host with a terminal (the slave of a new pseudo-terminal) as standard input, standard
// error or both; what the terminal showed, once the host has gone.
struct TerminalRun {
  // Stays -1 when the terminal or the host cannot be set up, and is -1 too when a signal ended the
  // host, so the tests' expected 0 or 1 then fails.
  int exitCode = -1;
  std::string shown;
};
// The pointers in `args` are borrowed, so their strings must live until the call returns. Without
// `terminalInput` the host reads /dev/null; without `terminalErrors` it inherits the test's
// standard error.
TerminalRun RunOnTerminal(std::vector<const char*> args, bool terminalInput, bool terminalErrors) {
  TerminalRun run;
  // O_NOCTTY keeps the new terminal from becoming the controlling terminal of the test process.
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return run;
  // ptsname may reuse its buffer at the next call, hence the copy.
  const std::string slave = ::ptsname(master);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, terminalInput ? slave.c_str() : "/dev/null",
                                   O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  if (terminalErrors) posix_spawn_file_actions_addopen(&actions, 2, slave.c_str(), O_WRONLY, 0);
  args.insert(args.begin(), QF_CAPTURE_BINARY);
  // posix_spawn takes argv up to a null pointer, so this has to be the last element added.
  args.push_back(nullptr);
  pid_t pid = -1;
  const int spawned =
      ::posix_spawn(&pid, args[0], &actions, nullptr, const_cast<char**>(args.data()), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns an error number instead of setting errno, and `pid` is valid only when
  // that number is 0.
  if (spawned != 0) {
    ::close(master);
    return run;
  }
  // The terminal is read while the host writes, so that it never waits for room.
  std::future<std::string> shown = std::async(std::launch::async, [master] {
    std::string text;
    char chunk[4096];
    ssize_t n = 0;
    while ((n = ::read(master, chunk, sizeof chunk)) > 0)
      text.append(chunk, static_cast<std::size_t>(n));
    return text;
  });
  int status = 0;
  ::waitpid(pid, &status, 0);
  // With no slave open any more, the master's read ends (EIO).
  run.shown = shown.get();
  ::close(master);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

TEST_F(CaptureEdges, ATerminalIsNeverCapturedAndTakesTheLog) {
  const std::string out = dir_.File("out.mp2");
  // This run has to come first: the next one writes out.mpa, and its absence is the proof that
  // nothing was captured here.
  TerminalRun run = RunOnTerminal({"-o", out.c_str(), "-"}, true, false);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_FALSE(FileExists(dir_.File("out.mpa")));

  // The log on the terminal, as `--log /dev/stderr` on a screen gives.
  const std::string input = dir_.File("in.wav");
  run =
      RunOnTerminal({"-q", "-o", out.c_str(), "--log", "/dev/stderr", input.c_str()}, false, true);
  EXPECT_EQ(run.exitCode, 0) << run.shown;
  // The searched texts leave out line ends, because a terminal by default turns each newline
  // written to it into a carriage return and a newline.
  EXPECT_NE(run.shown.find("## Start capturing"), std::string::npos) << run.shown;
  EXPECT_NE(run.shown.find("--- Close Log ---"), std::string::npos) << run.shown;
  EXPECT_EQ(qf_test::ParseMpaStream(ReadFile(dir_.File("out.mpa"))).frames.size(), 7u);
}

TEST_F(CaptureEdges, StandardInputWithoutInputIsNamedInAWarning) {
  const ProcessResult r = RunHost({"-q", "-o", dir_.File("programme.mp2")}, dir_.File("in.wav"));
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err,
            "quillfen-capture: warning: standard input is a file, but no INPUT was given: the "
            "built-in test programme is captured (give - to capture standard input)\n");
  // 765 frames are the 20 s of the built-in programme; the file on standard input would have given
  // 7. The warning appears in spite of -q.
  EXPECT_EQ(qf_test::ParseMpaStream(ReadFile(dir_.File("programme.mpa"))).frames.size(), 765u);
}

}  // namespace

}  // namespace quillfen
