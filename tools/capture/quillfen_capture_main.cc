// quillfen-capture: captures 48 kHz 16-bit stereo PCM through the "DVD Quillfen" filter, loaded
// from its module and run in a filter graph as a capture program runs it. See
// capture_options.h for the command line, capture_input.h for what it reads,
// capture_session.h for the graph and capture_report.h for what it says afterwards.
//
// Standard output gets the path of the file written, and nothing else; standard error the
// progress (on a terminal), a one-line summary, warnings and errors.
//
// Exit status: 0 when the file was written, 1 when the input, the output or the filter cannot
// be used, writing failed, the input ends inside a sample pair (the file then holds the pairs
// before it) or nothing was captured, 2 for a bad command line.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "tools/capture/capture_input.h"
#include "tools/capture/capture_options.h"
#include "tools/capture/capture_report.h"
#include "tools/capture/capture_session.h"
#include "tools/capture/graph_services.h"
#include "tools/capture/host_system.h"
#include "tools/capture/progress_line.h"

#ifndef QUILLFEN_CAPTURE_VERSION
#define QUILLFEN_CAPTURE_VERSION "0"
#endif

namespace quillfen {

namespace {

constexpr char kProgram[] = "quillfen-capture";

volatile std::sig_atomic_t g_interrupted = 0;

int Fail(const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", kProgram, message.c_str());
  return 1;
}

void Warn(const std::string& message) {
  std::fprintf(stderr, "%s: warning: %s\n", kProgram, message.c_str());
}

// The command lines that capture nothing: a bad one (status 2), --help and --version.
std::optional<int> AnswerWithoutCapture(const OptionsResult& parsed) {
  if (!parsed.ok) {
    std::fprintf(stderr, "%s: %s\n%s", kProgram, parsed.error.c_str(), CaptureUsage().c_str());
    return 2;
  }
  if (parsed.options.help) {
    std::fputs(CaptureUsage().c_str(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  if (parsed.options.version) {
    std::printf("%s %s\n", kProgram, QUILLFEN_CAPTURE_VERSION);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  return std::nullopt;
}

// The output and the log: never the input, never each other. Empty when they may be used.
std::string CheckOutputPaths(const CaptureOptions& options) {
  const std::string final = FinalOutputPath(RequestedOutputPath(options), options.mode);
  const bool fileInput = !options.input.empty() && options.input != "-";
  if ((fileInput && SameFile(options.input, final)) ||
      (options.input == "-" && StandardInputIs(final))) {
    return "the output '" + final + "' is the input file itself; choose another with -o";
  }
  if (options.logPath.empty()) return "";
  if ((fileInput && SameFile(options.logPath, options.input)) ||
      (options.input == "-" && StandardInputIs(options.logPath))) {
    return "the log '" + options.logPath + "' is the input file itself; choose another";
  }
  if (SameFile(options.logPath, final)) {
    return "the log '" + options.logPath +
           "' is the output file itself; choose another for one of them";
  }
  return "";
}

// Runs the capture of `input` through the filter, with the progress on a terminal.
CaptureOutcome Capture(const CaptureOptions& options, CaptureInput& input,
                       GraphServices& services) {
  CaptureSettings settings;
  settings.audioMode = AudioModeOf(options.mode);
  settings.bitrateIndex = options.bitrateIndex;
  settings.path = RequestedOutputPath(options);
  settings.bufferPairs = static_cast<std::size_t>(options.bufferMs) * 48;
  settings.modulePath = options.modulePath;
  settings.logPath = options.logPath;
  settings.interrupted = &g_interrupted;
  std::unique_ptr<ProgressLine> progress;
  if (!options.quiet && IsTerminal(stderr)) {
    progress = std::make_unique<ProgressLine>(stderr, input.totalPairs());
  }
  settings.progress = [&](std::uint64_t pairs) {
    if (progress) progress->Update(pairs);
  };
  // The interrupt is taken on this thread, which reads the input, so that Ctrl-C breaks off a
  // read that waits; the threads of the graph, made while it is blocked, never take it.
  settings.buildingGraph = [] { BlockInterrupts(); };
  settings.graphRunning = [] { AcceptInterrupts(); };
  CaptureOutcome outcome = RunCaptureSession(settings, input.source(), services);
  if (progress) progress->Clear();
  return outcome;
}

// Says what came of the capture; returns the exit status.
int Report(const CaptureOptions& options, const CaptureInput& input, CaptureOutcome outcome) {
  CaptureFacts facts;
  facts.mode = options.mode;
  facts.bitrateKbps = options.bitrateKbps;
  facts.quiet = options.quiet;
  facts.inputName = input.name();
  facts.readFailure = input.ReadFailure(options);
  facts.droppedBytes = input.droppedBytes();
  facts.endedEarly = input.endedEarly();
  facts.outcome = std::move(outcome);
  const CaptureReport report = ReportCapture(facts);
  if (report.removeOutput) std::remove(facts.outcome.writtenPath.c_str());

  for (const ReportLine& line : report.lines) {
    switch (line.kind) {
      case ReportLine::Kind::kError:
      case ReportLine::Kind::kNote:
        std::fprintf(stderr, "%s: %s\n", kProgram, line.text.c_str());
        break;
      case ReportLine::Kind::kWarning:
        Warn(line.text);
        break;
      case ReportLine::Kind::kSummary:
        break;  // after the path
    }
  }
  if (!report.path.empty() &&
      (std::printf("%s\n", report.path.c_str()) < 0 || std::fflush(stdout) != 0)) {
    return Fail("writing to standard output failed: " + SystemErrorText(errno));
  }
  for (const ReportLine& line : report.lines) {
    if (line.kind == ReportLine::Kind::kSummary) std::fprintf(stderr, "%s\n", line.text.c_str());
  }
  return report.exitCode;
}

}  // namespace

int RunCaptureHost(int argc, char** argv) {
  const OptionsResult parsed = ParseCaptureOptions(argc, argv);
  if (const std::optional<int> status = AnswerWithoutCapture(parsed)) return *status;
  const CaptureOptions& options = parsed.options;
  if (options.mode != OutputMode::kMpeg && options.bitrateGiven) {
    Warn("--bitrate is ignored in the WAV modes");
  }

  // Ctrl-C from here on ends the capture (or the wait for its first audio) in good order.
  CatchInterrupts(&g_interrupted);
  AcceptInterrupts();

  CaptureInput input;
  if (const std::string refusal = input.Open(options, &g_interrupted); !refusal.empty()) {
    return Fail(refusal);
  }
  for (const std::string& warning : input.warnings()) Warn(warning);
  if (const std::string refusal = CheckOutputPaths(options); !refusal.empty()) {
    return Fail(refusal);
  }

  GraphServices services;
  std::string comError;
  if (!services.Ready(comError)) return Fail(comError);
  return Report(options, input, Capture(options, input, services));
}

}  // namespace quillfen

int main(int argc, char** argv) { return quillfen::RunCaptureHost(argc, argv); }
