// What the capture host says once a capture is over, made from the filter's capture status:
// each ending of a capture in both kinds of file (a normal stop, a missing folder, a full disk,
// a file removed while it was written, the WAV size limit, less than one frame), its exit
// status, its message, and whether the path is printed.
#include "tools/capture/capture_report.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <ostream>
#include <string>

#include "capture/frame_assembly.h"
#include "capture/resampler.h"

namespace quillfen {

namespace {

// Fills an outcome as the filter's status would give it. The 96000 pairs are 2 s at 48 kHz and
// took 0.5 s, hence the "4.0x real time" in the expected texts. Mode 0 writes "take.mpa", the
// other modes "take.wav".
CaptureOutcome Outcome(LONG state, LONG mode, long long units, long long bytes, LONG error) {
  CaptureOutcome o;
  o.started = state != QUILLFEN_CAPTURE_CREATE_FAILED;
  o.status.state = state;
  o.status.audioMode = mode;
  o.status.units = units;
  o.status.bytes = bytes;
  o.status.systemError = error;
  o.writtenPath = mode == 0 ? "take.mpa" : "take.wav";
  o.pairs = 96000;  // 2 s of input
  o.seconds = 0.5;
  return o;
}

// Works on its own copy and replaces the 96000 pairs: 960 pairs are the 20 ms that the expected
// message names.
CaptureOutcome Interrupted(CaptureOutcome o, std::uint64_t pairs) {
  o.interrupted = true;
  o.pairs = pairs;
  return o;
}

// The log's error is kept apart from `status.systemError`, so a capture can finish well and the
// host still exit with 1.
CaptureOutcome WithLogError(CaptureOutcome o, long error) {
  o.logError = error;
  return o;
}

// One ending and what the report must make of it. `mode` and the outcome's `audioMode` are given
// separately and must agree: kMpeg with 0, kWav48 with 1, kWav44 with 2.
struct EndingCase {
  // Used for more than display: a name containing "LessThanAFrame" makes the test expect
  // `removeOutput`, so a new row for an empty capture needs it. It is also the test's name in
  // gtest, so it must be unique and made of letters, digits or underscores.
  const char* name;
  OutputMode mode;
  CaptureOutcome outcome;
  int exitCode;
  bool pathPrinted;
  const char* says;  // a part of the first line of standard error
};
// gtest finds this by argument-dependent lookup and prints the row's name instead of a dump of its
// bytes.
void PrintTo(const EndingCase& c, std::ostream* os) { *os << c.name; }

// The byte counts follow from the units. For WAV they are 4 bytes a pair plus the 44-byte header:
// 96000 pairs give 384044, 5000 give 20044. At the size limit, 1073741814 pairs give 4294967300
// bytes, whose RIFF size (8 less) is 4294967292; one more pair would overflow its 32 bits. For
// MPEG, 96000 pairs become 88200 samples at 44.1 kHz, which hold 76 whole frames of 1152. ENOENT
// is worded differently when creating the file than when writing it.
const EndingCase kEndings[] = {
    {"MpegStopped", OutputMode::kMpeg, Outcome(QUILLFEN_CAPTURE_FINISHED, 0, 76, 55611, 0), 0, true,
     "captured 0:02.0: 76 frames, 54.3 KiB at 224 kbit/s, 4.0x real time"},
    {"WavStopped", OutputMode::kWav48, Outcome(QUILLFEN_CAPTURE_FINISHED, 1, 96000, 384044, 0), 0,
     true, "captured 0:02.0: 375.0 KiB of 48 kHz data, 375.0 KiB in all, 4.0x real time"},
    {"MpegMissingFolder", OutputMode::kMpeg,
     Outcome(QUILLFEN_CAPTURE_CREATE_FAILED, 0, 0, 0, ENOENT), 1, false,
     "cannot create the output 'take.mpa': No such file or directory"},
    {"WavMissingFolder", OutputMode::kWav44,
     Outcome(QUILLFEN_CAPTURE_CREATE_FAILED, 2, 0, 0, ENOENT), 1, false,
     "cannot create the output 'take.wav': No such file or directory"},
    {"MpegRefusedByTheFilter", OutputMode::kMpeg,
     Outcome(QUILLFEN_CAPTURE_CREATE_FAILED, 0, 0, 0, 0), 1, false,
     "cannot create the output 'take.mpa'"},
    {"MpegDiskFull", OutputMode::kMpeg,
     Outcome(QUILLFEN_CAPTURE_WRITE_FAILED, 0, 40, 29253, ENOSPC), 1, false,
     "writing 'take.mpa' failed after 0:02.0 of input: No space left on device; the capture "
     "ended there, and the file holds what was written before the failure"},
    {"WavDiskFull", OutputMode::kWav48,
     Outcome(QUILLFEN_CAPTURE_WRITE_FAILED, 1, 5000, 20044, ENOSPC), 1, false,
     "writing 'take.wav' failed after 0:02.0 of input: No space left on device"},
    {"MpegFileRemoved", OutputMode::kMpeg,
     Outcome(QUILLFEN_CAPTURE_WRITE_FAILED, 0, 76, 55611, ENOENT), 1, false,
     "writing 'take.mpa' failed after 0:02.0 of input: the file is no longer there (was it or "
     "its folder removed?)"},
    {"WavSizeLimit", OutputMode::kWav48,
     Outcome(QUILLFEN_CAPTURE_SIZE_LIMIT_REACHED, 1, 1073741814, 4294967300, 0), 0, true,
     "warning: 'take.wav' reached the 4 GiB limit of WAV files after 0:02.0 of input; the "
     "capture ended there"},
    {"MpegLessThanAFrame", OutputMode::kMpeg, Outcome(QUILLFEN_CAPTURE_FINISHED, 0, 0, 0, 0), 1,
     false, "less than one frame; a frame needs 1254 pairs (26 ms) of 48 kHz input"},
    {"Wav44LessThanAFrame", OutputMode::kWav44, Outcome(QUILLFEN_CAPTURE_FINISHED, 2, 0, 44, 0), 1,
     false, "nothing was captured: in.wav holds 96000 pairs (0:02.0), less than one frame"},
    {"MpegInterruptedLessThanAFrame", OutputMode::kMpeg,
     Interrupted(Outcome(QUILLFEN_CAPTURE_FINISHED, 0, 0, 0, 0), 960), 1, false,
     "nothing was captured: the capture ended after 960 pairs (20 ms) of in.wav, less than one "
     "frame; a frame needs 1254 pairs (26 ms)"},
    {"MpegOneFrame", OutputMode::kMpeg, Outcome(QUILLFEN_CAPTURE_FINISHED, 0, 1, 731, 0), 0, true,
     "captured 0:02.0: 1 frame, 731 bytes at 224 kbit/s"},
    {"MpegLogNotWritten", OutputMode::kMpeg,
     WithLogError(Outcome(QUILLFEN_CAPTURE_FINISHED, 0, 76, 55611, 0), ENOSPC), 1, true,
     "the log 'take.log' could not be written: No space left on device; it lacks messages, while "
     "the capture is complete"},
};

class ReportTest : public ::testing::TestWithParam<EndingCase> {};

TEST_P(ReportTest, SaysWhatTheFilterSays) {
  const EndingCase& c = GetParam();
  CaptureFacts facts;
  facts.mode = c.mode;
  facts.inputName = "in.wav";
  facts.logPath = "take.log";
  facts.outcome = c.outcome;
  const CaptureReport report = ReportCapture(facts);
  EXPECT_EQ(report.exitCode, c.exitCode);
  // The path must be the one the outcome names, or empty where nothing should be printed.
  EXPECT_EQ(report.path, c.pathPrinted ? c.outcome.writtenPath : "");
  // An ASSERT, since front() on an empty vector is undefined.
  ASSERT_FALSE(report.lines.empty());
  const ReportLine& first = report.lines.front();
  // The report keeps the kind of a line apart from its text. Putting the prefix back lets a row
  // check both, as WavSizeLimit does.
  const std::string shown =
      (first.kind == ReportLine::Kind::kWarning ? "warning: " : "") + first.text;
  EXPECT_NE(shown.find(c.says), std::string::npos) << shown;
  // Only an empty capture's file goes.
  EXPECT_EQ(report.removeOutput, std::strstr(c.name, "LessThanAFrame") != nullptr);
}

// Each row runs as a test of its own, such as
// Endings/ReportTest.SaysWhatTheFilterSays/MpegStopped.
INSTANTIATE_TEST_SUITE_P(Endings, ReportTest, ::testing::ValuesIn(kEndings),
                         [](const auto& test) { return std::string(test.param.name); });

// The filter's status alone is that of a normal stop; the 3 dropped bytes, of the 4 in a pair,
// turn it into exit status 1 with no path. The text is compared whole and must be the sole line,
// so the usual "captured" summary may not stand beside it.
TEST(ReportTest, AnInputCutInsideAPairFailsAfterTheCaptureItGave) {
  CaptureFacts facts;
  facts.mode = OutputMode::kWav48;
  facts.inputName = "standard input";
  facts.outcome = Outcome(QUILLFEN_CAPTURE_FINISHED, 1, 96000, 384044, 0);
  facts.ending.droppedBytes = 3;
  const CaptureReport report = ReportCapture(facts);
  EXPECT_EQ(report.exitCode, 1);
  EXPECT_EQ(report.path, "");
  ASSERT_EQ(report.lines.size(), 1u);
  EXPECT_EQ(report.lines[0].text,
            "standard input: the input ends in an incomplete pair (3 bytes), which was dropped; "
            "'take.wav' holds the 96000 pairs (0:02.0) before it");
}

// The pairs the report names for one frame are where the filter's converter completes its
// first.
TEST(ReportTest, AFrameNeedsThePairsOfTheConvertersFirstFrame) {
  // Counts the frames handed on and ignores their samples.
  struct Counting final : FrameSink {
    void TakeFrame(const std::int16_t (&)[kChannels][kSamplesPerFrame]) override { ++frames; }
    int frames = 0;
  } sink;
  ResamplerState converter;
  ResetResampler(converter);
  FrameAssembly assembly;
  ResetFrameAssembly(assembly);
  const std::uint8_t pairs[4 * 1254] = {};
  // By the ratio of the rates, 1253 pairs make about 1151.2 samples and 1254 make about 1152.1, so
  // the 1152nd comes with the last pair.
  ConvertPairs(converter, pairs, 1253, assembly, sink);
  EXPECT_EQ(sink.frames, 0);
  // `converter` and `assembly` carry their state over from the call before, so this single pair
  // completes the frame already begun.
  ConvertPairs(converter, pairs + 4 * 1253, 1, assembly, sink);
  EXPECT_EQ(sink.frames, 1);
  // The messages expected in kEndings spell out this same 1254, so a change of the converter's
  // ratio or the frame size has to be followed there too.
  EXPECT_EQ(PairsForOneFrame(), 1254u);
}

}  // namespace

}  // namespace quillfen
