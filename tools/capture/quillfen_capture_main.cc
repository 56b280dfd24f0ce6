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
// before it), nothing was captured or the log could not be written whole, 2 for a bad command
// line.
//
// The arguments come in UTF-8 (host_entry_*.cc), and so do all texts here: WriteText shows them
// as the system shows text.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "tools/capture/capture_host.h"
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
  WriteText(stderr, std::string(kProgram) + ": " + message + "\n");
  return 1;
}

void Warn(const std::string& message) {
  WriteText(stderr, std::string(kProgram) + ": warning: " + message + "\n");
}

// The command lines that capture nothing: a bad one (status 2), --help and --version.
std::optional<int> AnswerWithoutCapture(const OptionsResult& parsed) {
  if (!parsed.ok) {
    WriteText(stderr, std::string(kProgram) + ": " + parsed.error + "\n" + CaptureUsage());
    return 2;
  }
  if (parsed.options.help) {
    const bool written = WriteText(stdout, CaptureUsage());
    return written && std::fflush(stdout) == 0 ? 0 : 1;
  }
  if (parsed.options.version) {
    std::printf("%s %s\n", kProgram, QUILLFEN_CAPTURE_VERSION);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  return std::nullopt;
}

// Why the output or the log (`what`, at `path`) cannot be one of the host's own standard
// streams: the input, the path that goes to standard output, the messages on standard error
// (a log may go there). Empty when it is none of them.
std::string StandardStreamRefusal(const char* what, const std::string& path, bool logging) {
  switch (StandardStreamOf(path)) {
    case 0:
      return std::string("the ") + what + " '" + path +
             "' is the input file itself; choose another";
    case 1:
      return std::string("the ") + what + " '" + path +
             "' is standard output, which carries the path of the file written; " +
             (logging ? "use --log /dev/stderr, or a file" : "choose a file with -o");
    case 2:
      // A terminal or a pipe takes both in turn; a file opened again would be written from
      // its start by the log while the messages go on at their own place in it.
      if (logging && KindOf(path) != PathKind::kFile) return "";
      if (logging) {
        return "the log '" + path +
               "' is standard error, which is a file here: the log and the messages would "
               "overwrite each other in it; name that file with --log instead";
      }
      return std::string("the output '") + path +
             "' is standard error, which carries the messages; choose a file with -o";
    default:
      return "";
  }
}

// The output and the log: never the input, never each other, never the standard output
// that the path goes to; in the form the filter takes; not a file already there with -n.
// Empty when they may be used. The null device takes anything, also both at once.
std::string CheckOutputPaths(const CaptureOptions& options) {
  const std::string final = FinalOutputPath(RequestedOutputPath(options), options.mode);
  const bool fileInput = !options.input.empty() && options.input != "-";
  std::string filterForm;
  std::string why;
  if (!ToFilterPath(RequestedOutputPath(options), filterForm, why)) {
    return "cannot pass the output '" + final + "' to the filter: " + why;
  }
  const bool outputDiscards = KindOf(final) == PathKind::kNullDevice;
  if (!outputDiscards) {
    if (fileInput && SameFile(options.input, final)) {
      return "the output '" + final + "' is the input file itself; choose another with -o";
    }
    if (std::string refusal = StandardStreamRefusal("output", final, false); !refusal.empty()) {
      return refusal;
    }
  }
  if (options.noClobber && KindOf(final) == PathKind::kFile) {
    return "the output '" + final + "' exists; it is left as it is (-n)";
  }
  if (options.logPath.empty()) return "";
  if (!ToFilterPath(options.logPath, filterForm, why)) {
    return "cannot pass the log '" + options.logPath + "' to the filter: " + why;
  }
  if (KindOf(options.logPath) == PathKind::kNullDevice) return "";
  if (fileInput && SameFile(options.logPath, options.input)) {
    return "the log '" + options.logPath + "' is the input file itself; choose another";
  }
  if (std::string refusal = StandardStreamRefusal("log", options.logPath, true); !refusal.empty()) {
    return refusal;
  }
  if (!outputDiscards && SameFile(options.logPath, final)) {
    return "the log '" + options.logPath +
           "' is the output file itself; choose another for one of them";
  }
  if (options.noClobber && KindOf(options.logPath) == PathKind::kFile) {
    return "the log '" + options.logPath + "' exists; it is left as it is (-n)";
  }
  return "";
}

// A pipe or a file on standard input with no INPUT named was most likely meant as the input.
void WarnOfUnreadStandardInput(const CaptureOptions& options) {
  if (!options.input.empty()) return;
  const InputSource source = StandardInputSource();
  if (source == InputSource::kPipe || source == InputSource::kFile) {
    Warn(std::string("standard input is a ") + (source == InputSource::kPipe ? "pipe" : "file") +
         ", but no INPUT was given: the built-in test programme is captured (give - to "
         "capture standard input)");
  }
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
  facts.readFailure = input.ReadFailure();
  facts.ending = input.ending();
  facts.logPath = options.logPath;
  facts.outcome = std::move(outcome);
  const CaptureReport report = ReportCapture(facts);
  // Only a file the capture made goes; a device (the null device) stays, whoever may remove it.
  if (report.removeOutput && KindOf(facts.outcome.writtenPath) == PathKind::kFile) {
    RemoveFile(facts.outcome.writtenPath);
  }

  for (const ReportLine& line : report.lines) {
    switch (line.kind) {
      case ReportLine::Kind::kError:
      case ReportLine::Kind::kNote:
        WriteText(stderr, std::string(kProgram) + ": " + line.text + "\n");
        break;
      case ReportLine::Kind::kWarning:
        Warn(line.text);
        break;
      case ReportLine::Kind::kSummary:
        break;  // after the path
    }
  }
  if (!report.path.empty() &&
      (!WriteText(stdout, report.path + "\n") || std::fflush(stdout) != 0)) {
    return Fail("writing to standard output failed: " + SystemErrorText(errno));
  }
  for (const ReportLine& line : report.lines) {
    if (line.kind == ReportLine::Kind::kSummary) WriteText(stderr, line.text + "\n");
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
  WarnOfUnreadStandardInput(options);

  // Ctrl-C from here on ends the capture (or the wait for its first audio) in good order.
  CatchInterrupts(&g_interrupted);
  AcceptInterrupts();

  // The output is checked first: a FIFO as INPUT waits for its writer when it is opened.
  if (const std::string refusal = CheckOutputPaths(options); !refusal.empty()) {
    return Fail(refusal);
  }
  CaptureInput input;
  if (const std::string refusal = input.Open(options, &g_interrupted); !refusal.empty()) {
    return Fail(refusal);
  }

  GraphServices services;
  std::string comError;
  if (!services.Ready(comError)) return Fail(comError);
  return Report(options, input, Capture(options, input, services));
}

}  // namespace quillfen
