/*
 * Turns the facts of a finished capture session into an exit code, lines of text, and perhaps a
 * path and a request to remove the file. ReportCapture tests the outcome in a fixed order. Most
 * failures return at once through Failure, and an outcome that passes these tests gathers warnings
 * and notes in one report, which ends with the written path and the summary. The small formatters
 * above it turn pair and byte counts into text, taking 48000 input pairs as one second.
 * PairsForOneFrame measures the shortest input that yields a frame, which the messages about too
 * little audio quote.
 */
#include "tools/capture/capture_report.h"

#include <cstdio>

#include "capture/frame_assembly.h"
#include "capture/resampler.h"
#include "capture/wav_header.h"
#include "tools/capture/host_system.h"
#include "tools/capture/hresult_text.h"
#include "tools/capture/progress_line.h"

namespace quillfen {

namespace {

// A duration of input: in milliseconds below a second (a frame is 26 ms, which tenths of a
// second would show as 0:00.0), else as the progress shows it.
std::string Seconds(std::uint64_t pairs) {
  // 48 pairs make a millisecond and the division rounds down: 1200 pairs give "25 ms", 47999 give
  // "999 ms", and fewer than 48 give "0 ms".
  if (pairs < 48000) return std::to_string(pairs / 48) + " ms";
  return FormatDuration(static_cast<double>(pairs) / 48000.0);
}

// Only exactly 1 takes the singular, so zero reads as "0 frames".
std::string Count(std::uint64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// A unit takes over only from ten of it upwards, so that small sizes keep their digits: 10239
// stays "10239 bytes", while 10240 becomes "10.0 KiB".
std::string Size(std::uint64_t bytes) {
  char text[32];
  if (bytes >= 10u * 1024 * 1024) {
    std::snprintf(text, sizeof text, "%.1f MiB", static_cast<double>(bytes) / (1024.0 * 1024.0));
  } else if (bytes >= 10u * 1024) {
    std::snprintf(text, sizeof text, "%.1f KiB", static_cast<double>(bytes) / 1024.0);
  } else {
    // The cast makes the argument match %llu whatever type the platform has behind uint64_t.
    std::snprintf(text, sizeof text, "%llu bytes", static_cast<unsigned long long>(bytes));
  }
  return text;
}

// The path stays empty, so nothing goes to standard output, and removeOutput stays false; a caller
// whose file holds nothing has to set it.
CaptureReport Failure(std::string text) {
  CaptureReport report;
  report.exitCode = 1;
  report.lines.push_back({ReportLine::Kind::kError, std::move(text)});
  return report;
}

std::string NeedsAFrame() {
  const std::uint64_t pairs = PairsForOneFrame();
  return "a frame needs " + Count(pairs, "pair", "pairs") + " (" + Seconds(pairs) +
         ") of 48 kHz input";
}

// The filter's file ended early: why, as the system tells it.
std::string WriteFailure(const CaptureFacts& f) {
  const CaptureOutcome& o = f.outcome;
  const std::string start =
      "writing '" + o.writtenPath + "' failed after " + Seconds(o.pairs) + " of input";
  // A system error of 0 means there is no reason to quote, and the text then goes on without one.
  const long error = o.status.systemError;
  // This case needs its own ending, since the general one tells the user that the file holds the
  // earlier data.
  if (IsFileGoneError(error)) {
    return start + ": the file is no longer there (was it or its folder removed?)";
  }
  return start + (error != 0 ? ": " + CaptureErrorText(error) : std::string()) +
         "; the capture ended there, and the file holds what was written before the failure";
}

// The summary line of a capture that stands.
std::string Summary(const CaptureFacts& f) {
  const CaptureOutcome& o = f.outcome;
  // In MPEG mode the units are frames; the WAV branch uses only the byte count.
  const auto units = static_cast<std::uint64_t>(o.status.units);
  const auto bytes = static_cast<std::uint64_t>(o.status.bytes);
  std::string line = "captured " + Seconds(o.pairs) + ": ";
  if (f.mode == OutputMode::kMpeg) {
    line += Count(units, "frame", "frames") + ", " + Size(bytes) + " at " +
            std::to_string(f.bitrateKbps) + " kbit/s";
  } else {
    // The byte count includes the WAV header, so it is taken off for the audio data and left in
    // for the total.
    line += Size(bytes - kWavHeaderBytes) + " of " +
            (f.mode == OutputMode::kWav48 ? "48 kHz" : "44.1 kHz") + " data, " + Size(bytes) +
            " in all";
  }
  // Without a measured time there is nothing to divide by, and the speed is left out. Otherwise
  // 480000 pairs in 2 seconds are 10 seconds of audio, shown as "5.0x real time".
  if (o.seconds > 0) {
    char speed[32];
    std::snprintf(speed, sizeof speed, ", %.1fx real time",
                  static_cast<double>(o.pairs) / 48000.0 / o.seconds);
    line += speed;
  }
  return line;
}

}  // namespace

// Found by running a fresh converter on silence until its first frame comes out, so the figure
// follows the converter when that changes.
std::uint64_t PairsForOneFrame() {
  struct FirstFrame final : FrameSink {
    void TakeFrame(const std::int16_t (&)[kChannels][kSamplesPerFrame]) override { done = true; }
    bool done = false;
  } sink;
  ResamplerState converter;
  ResetResampler(converter);
  FrameAssembly assembly;
  ResetFrameAssembly(assembly);
  const std::uint8_t silence[kWavPairBytes] = {};
  std::uint64_t pairs = 0;
  while (!sink.done) {
    // One pair per call keeps the count exact; a larger block could run past the pair that
    // completes the frame.
    ConvertPairs(converter, silence, 1, assembly, sink);
    ++pairs;
  }
  return pairs;
}

// The first matching test decides the message, so the order of the tests matters.
CaptureReport ReportCapture(const CaptureFacts& f) {
  const CaptureOutcome& o = f.outcome;
  if (!o.setupError.empty()) return Failure(o.setupError);
  // An interrupt before the first buffer also leaves `started` false, so this must come before the
  // test that blames the output file.
  if (!o.started && o.interrupted && o.pairs == 0) {
    return Failure("interrupted before any audio arrived: nothing was captured");
  }
  if (o.emptyInput) {
    if (!f.readFailure.empty()) return Failure(f.readFailure);
    // 48 kHz WAV output has no minimum of one frame, so the hint is left out there.
    return Failure("nothing was captured: " + f.inputName + " holds no audio" +
                   (f.mode == OutputMode::kWav48 ? std::string() : "; " + NeedsAFrame()));
  }
  if (!o.started) {
    const long error = o.status.systemError;
    return Failure("cannot create the output '" + o.writtenPath + "'" +
                   (error != 0 ? ": " + CaptureErrorText(error) : std::string()));
  }
  if (o.deliveryFailure != S_OK) {
    // With no pair delivered there is no earlier audio to point the user to.
    if (o.pairs == 0) {
      return Failure("the graph refused the first buffer (" + HresultText(o.deliveryFailure) + ")");
    }
    return Failure("the graph refused a buffer after " + Seconds(o.pairs) + " of input (" +
                   HresultText(o.deliveryFailure) + "); '" + o.writtenPath +
                   "' holds what came before");
  }
  if (o.status.state == QUILLFEN_CAPTURE_WRITE_FAILED) return Failure(WriteFailure(f));
  // The file exists but got no complete unit. 48 kHz WAV is exempt, as in the hint for empty
  // input.
  if (f.mode != OutputMode::kWav48 && o.status.units == 0) {
    // The input's own length, unless the capture ended before the input did.
    const bool cutOff = o.interrupted || o.status.state != QUILLFEN_CAPTURE_FINISHED;
    const std::string what = Count(o.pairs, "pair", "pairs") + " (" + Seconds(o.pairs) + ")";
    CaptureReport report =
        Failure("nothing was captured: " +
                (cutOff ? "the capture ended after " + what + " of " + f.inputName
                        : f.inputName + " holds " + what) +
                ", less than one frame; " + NeedsAFrame());
    // Tells the host to delete the file, which Failure does not ask for by itself.
    report.removeOutput = true;
    return report;
  }
  if (!f.readFailure.empty()) {
    return Failure(f.readFailure + " after " + Seconds(o.pairs) + "; '" + o.writtenPath +
                   "' holds what was read");
  }

  // From here on the capture stands: findings add up instead of replacing each other, and the exit
  // code stays 0 unless one of them raises it.
  CaptureReport report;
  if (o.status.state == QUILLFEN_CAPTURE_SIZE_LIMIT_REACHED) {
    report.lines.push_back({ReportLine::Kind::kWarning,
                            "'" + o.writtenPath + "' reached the 4 GiB limit of WAV files after " +
                                Seconds(o.pairs) + " of input; the capture ended there"});
  }
  if (o.interrupted) {
    report.lines.push_back({ReportLine::Kind::kNote, "interrupted: the capture ends after " +
                                                         Seconds(o.pairs) + " of input"});
  }
  const InputEnding& end = f.ending;
  if (end.endedEarly) {
    report.lines.push_back({ReportLine::Kind::kWarning,
                            f.inputName + ": the data ends before the size its header gives (" +
                                std::to_string(end.declaredBytes) + " bytes declared, " +
                                std::to_string(end.presentBytes) +
                                " present); captured what is there"});
  }
  // An input cut inside a pair is damaged (a copy or a pipe broken off): the capture of what
  // came before stands, but the run is not a success.
  if (end.droppedBytes != 0) {
    report.exitCode = 1;
    report.lines.push_back(
        {ReportLine::Kind::kError, f.inputName + ": the input ends in an incomplete pair (" +
                                       Count(end.droppedBytes, "byte", "bytes") +
                                       "), which was dropped; '" + o.writtenPath + "' holds the " +
                                       Count(o.pairs, "pair", "pairs") + " (" + Seconds(o.pairs) +
                                       ") before it"});
    // Returns before the path is set, so neither path nor summary is printed, though the message
    // names the file.
    return report;
  }
  // A log that missed messages is not what was asked for; the capture itself is whole.
  if (o.logError != 0) {
    // Unlike the dropped bytes above, this does not return: the path and the summary still follow,
    // with exit code 1.
    report.exitCode = 1;
    report.lines.push_back(
        {ReportLine::Kind::kError, "the log '" + f.logPath + "' could not be written: " +
                                       SystemErrorText(static_cast<int>(o.logError)) +
                                       "; it lacks messages, while the capture is complete"});
  }
  report.path = o.writtenPath;
  // Quiet drops only the summary; warnings, errors and the path remain.
  if (!f.quiet) report.lines.push_back({ReportLine::Kind::kSummary, Summary(f)});
  return report;
}

}  // namespace quillfen
