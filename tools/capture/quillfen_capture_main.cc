// quillfen-capture: captures 48 kHz 16-bit stereo PCM through the "DVD Quillfen" filter, loaded
// from its module and run in a filter graph as a capture program runs it. See
// capture_options.h for the command line and capture_session.h for the graph.
//
// Standard output gets the path of the file written, and nothing else; standard error the
// progress (on a terminal), a one-line summary, warnings and errors.
//
// Exit status: 0 when the file was written, 1 when the input, the output or the filter cannot
// be used, the input ends inside a sample pair (the file then holds the pairs before it) or
// nothing was captured, 2 for a bad command line.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "capture/wav_file.h"
#include "tools/capture/capture_check.h"
#include "tools/capture/capture_options.h"
#include "tools/capture/capture_session.h"
#include "tools/capture/graph_services.h"
#include "tools/capture/host_system.h"
#include "tools/capture/hresult_text.h"
#include "tools/capture/log_watcher.h"
#include "tools/capture/pcm_reader.h"
#include "tools/capture/progress_line.h"
#include "tools/capture/stream_fill.h"
#include "tools/capture/test_programme.h"
#include "tools/capture/wav_reader.h"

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

std::string Quoted(const std::string& path) {
  std::string q = "'";
  for (char c : path) {
    if (c == '\'') {
      q += "'\\''";
    } else {
      q += c;
    }
  }
  return q + "'";
}

// The commands that turn `input` into what a capture takes.
std::string ConversionHint(const std::string& input) {
  const std::string in = input == "-" ? "INPUT" : Quoted(input);
  return "\n  convert it with: ffmpeg -i " + in +
         " -ar 48000 -ac 2 -c:a pcm_s16le converted.wav\n"
         "               or: sox " +
         in + " -r 48000 -c 2 -b 16 -e signed-integer converted.wav";
}

std::string Describe(const WavFormat& f) {
  std::string kind;
  if (f.pcm) {
    kind = std::to_string(f.bitsPerSample) + "-bit integer PCM";
  } else if (f.floating) {
    kind = std::to_string(f.bitsPerSample) + "-bit float";
  } else if (f.formatTag == 0xFFFE) {
    kind = "extensible without a PCM subformat";
  } else {
    kind = "format tag " + std::to_string(f.formatTag);
  }
  std::string text = std::to_string(f.sampleRate) + " Hz, " + std::to_string(f.channels) +
                     (f.channels == 1 ? " channel, " : " channels, ") + kind;
  if (f.pcm && f.channels == 2 && f.bitsPerSample == 16 && f.blockAlign != 4) {
    text += ", block size " + std::to_string(f.blockAlign);
  }
  return text;
}

bool IsCapturable(const WavFormat& f) {
  return f.pcm && f.channels == 2 && f.sampleRate == 48000 && f.bitsPerSample == 16 &&
         f.blockAlign == 4;
}

std::string FormatRefusal(const std::string& input, const WavFormat& f) {
  return (input == "-" ? std::string("standard input") : input) + ": the input is " + Describe(f) +
         "; a capture needs 48000 Hz, 2 channels, 16-bit integer PCM" + ConversionHint(input);
}

std::string Seconds(std::uint64_t pairs) {
  return FormatDuration(static_cast<double>(pairs) / 48000.0);
}

std::string Size(std::uint64_t bytes) {
  char text[32];
  if (bytes >= 10u * 1024 * 1024) {
    std::snprintf(text, sizeof text, "%.1f MiB", static_cast<double>(bytes) / (1024.0 * 1024.0));
  } else if (bytes >= 10u * 1024) {
    std::snprintf(text, sizeof text, "%.1f KiB", static_cast<double>(bytes) / 1024.0);
  } else {
    std::snprintf(text, sizeof text, "%llu bytes", static_cast<unsigned long long>(bytes));
  }
  return text;
}

// Why `path` cannot be created, in the system's words, as far as the host can tell.
std::string WhyNotCreatable(const std::string& path) {
  std::FILE* existing = std::fopen(path.c_str(), "rb");
  if (existing != nullptr) std::fclose(existing);
  std::FILE* probe = std::fopen(path.c_str(), "ab");
  if (probe == nullptr) return ": " + SystemErrorText(errno);
  std::fclose(probe);
  // The probe made a file the filter did not: take it away again.
  if (existing == nullptr) std::remove(path.c_str());
  return "";
}

struct RemoveOnExit {
  std::string path;
  ~RemoveOnExit() {
    if (!path.empty()) std::remove(path.c_str());
  }
};

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

int RunCaptureHost(int argc, char** argv) {
  const OptionsResult parsed = ParseCaptureOptions(argc, argv);
  if (!parsed.ok) {
    std::fprintf(stderr, "%s: %s\n%s", kProgram, parsed.error.c_str(), CaptureUsage().c_str());
    return 2;
  }
  const CaptureOptions& options = parsed.options;
  if (options.help) {
    std::fputs(CaptureUsage().c_str(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  if (options.version) {
    std::printf("%s %s\n", kProgram, QUILLFEN_CAPTURE_VERSION);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  const bool isWavMode = options.mode != OutputMode::kMpeg;
  if (isWavMode && options.bitrateGiven) {
    Warn("--bitrate is ignored in the WAV modes");
  }

  // Ctrl-C from here on ends the capture (or the wait for its first audio) in good order.
  CatchInterrupts(&g_interrupted);
  AcceptInterrupts();

  // The input: the test programme, a WAV file, or standard input (a WAV stream or raw pairs).
  std::vector<char> inputBuffer(kInputBufferBytes);  // outlives inputFile, which it buffers
  std::unique_ptr<std::FILE, FileCloser> inputFile;
  WavReader wav;
  std::unique_ptr<PcmReader> source;
  RawPcmReader* raw = nullptr;
  bool wavInput = false;
  std::uint64_t totalPairs = 0;  // 0: not known
  const std::string inputName = options.input == "-" ? "standard input" : options.input;
  if (options.input.empty()) {
    source = std::make_unique<TestProgrammeReader>();
    totalPairs = kTestProgrammePairs;
  } else if (options.input == "-") {
    UseBinaryStandardInput();
    // Standard input stays open, with this buffer, until the process has ended.
    static char stdinBuffer[kInputBufferBytes];
    UseInputBuffer(stdin, stdinBuffer);
    std::uint8_t head[4] = {};
    std::size_t got = 0;
    while (got < sizeof head) {
      const std::size_t n = std::fread(head + got, 1, sizeof head - got, stdin);
      if (n == 0) break;
      got += n;
    }
    if (g_interrupted != 0) {
      return Fail("interrupted before any audio arrived: nothing was captured");
    }
    if (std::ferror(stdin)) {
      return Fail("reading standard input failed: " + SystemErrorText(errno));
    }
    if (got == 4 && std::memcmp(head, "RIFF", 4) == 0) {
      std::string error;
      if (!wav.OpenStream(stdin, head, got, error, &g_interrupted)) {
        if (g_interrupted != 0) {
          return Fail("interrupted before any audio arrived: nothing was captured");
        }
        return Fail("standard input: " + error + ConversionHint("-"));
      }
      if (!IsCapturable(wav.format())) return Fail(FormatRefusal("-", wav.format()));
      if (wav.lengthKnown()) totalPairs = wav.dataBytes() / kPairBytes;
      source = std::make_unique<WavPcmReader>(wav);
      wavInput = true;
    } else {
      auto stdinSource = std::make_unique<RawPcmReader>(stdin, &g_interrupted);
      stdinSource->SetPrefix(head, got);
      raw = stdinSource.get();
      source = std::move(stdinSource);
    }
  } else {
    if (IsDirectory(options.input)) {
      return Fail("cannot read '" + options.input + "': it is a directory");
    }
    inputFile.reset(std::fopen(options.input.c_str(), "rb"));
    if (!inputFile) {
      return Fail("cannot open '" + options.input + "': " + SystemErrorText(errno));
    }
    UseInputBuffer(inputFile.get(), inputBuffer.data());
    std::string error;
    if (!wav.Open(inputFile.get(), error)) {
      return Fail(options.input + ": " + error + ConversionHint(options.input));
    }
    if (!IsCapturable(wav.format())) return Fail(FormatRefusal(options.input, wav.format()));
    if (wav.truncated()) {
      Warn(options.input + ": the data chunk is cut short (" +
           std::to_string(wav.declaredDataBytes()) + " bytes declared, " +
           std::to_string(wav.dataBytes()) + " present); capturing what is there");
    }
    totalPairs = wav.dataBytes() / kPairBytes;
    source = std::make_unique<WavPcmReader>(wav);
    wavInput = true;
  }

  // The output and the log: never the input, never each other.
  const std::string requested = RequestedOutputPath(options);
  const std::string final = FinalOutputPath(requested, options.mode);
  const bool fileInput = !options.input.empty() && options.input != "-";
  if ((fileInput && SameFile(options.input, final)) ||
      (options.input == "-" && StandardInputIs(final))) {
    return Fail("the output '" + final + "' is the input file itself; choose another with -o");
  }
  if (!options.logPath.empty()) {
    if ((fileInput && SameFile(options.logPath, options.input)) ||
        (options.input == "-" && StandardInputIs(options.logPath))) {
      return Fail("the log '" + options.logPath + "' is the input file itself; choose another");
    }
    if (SameFile(options.logPath, final)) {
      return Fail("the log '" + options.logPath +
                  "' is the output file itself; choose another for one of them");
    }
  }

  // The filter reports failed writes only in its log: keep one, if the user did not ask for it.
  RemoveOnExit scratchLog;
  std::string logPath = options.logPath;
  if (logPath.empty() && CreateTemporaryFile(logPath)) scratchLog.path = logPath;
  LogWatcher watcher(logPath);

  GraphServices services;
  std::string comError;
  if (!services.Ready(comError)) return Fail(comError);

  CaptureSettings settings;
  settings.audioMode = AudioModeOf(options.mode);
  settings.bitrateIndex = options.bitrateIndex;
  settings.path = requested;
  settings.bufferPairs = static_cast<std::size_t>(options.bufferMs) * 48;
  settings.modulePath = options.modulePath;
  settings.logPath = logPath;
  settings.interrupted = &g_interrupted;
  // A WAV file's sizes are 32-bit: stop where the filter would have to stop appending.
  if (options.mode == OutputMode::kWav48) {
    settings.maxPairs = kWavMaxDataBytes / kPairBytes;
  } else if (options.mode == OutputMode::kWav44) {
    const std::uint64_t frames = kWavMaxDataBytes / (kSamplesPerFrame * kPairBytes);
    settings.maxPairs = frames * kSamplesPerFrame * 480 / 441 - 2;
  }
  std::unique_ptr<ProgressLine> progress;
  if (!options.quiet && IsTerminal(stderr)) {
    progress = std::make_unique<ProgressLine>(stderr, totalPairs);
  }
  FrameCounter counter;
  settings.progress = [&](std::uint64_t pairs) {
    if (progress) progress->Update(pairs);
  };
  if (!logPath.empty()) settings.writeFailed = [&] { return watcher.SawWriteFailure(); };

  // The frame count the input must give, from the same conversion as the filter's.
  struct CountingReader : PcmReader {
    PcmReader& inner;
    FrameCounter& counter;
    CountingReader(PcmReader& r, FrameCounter& c) : inner(r), counter(c) {}
    std::size_t Read(std::uint8_t* out, std::size_t maxBytes) override {
      const std::size_t n = inner.Read(out, maxBytes);
      counter.Add(out, n / kPairBytes);
      return n;
    }
  } counting(*source, counter);
  // The interrupt is taken on this thread, which reads the input, so that Ctrl-C breaks off a
  // read that waits; the threads of the graph, made while it is blocked, never take it.
  settings.buildingGraph = [] { BlockInterrupts(); };
  settings.graphRunning = [] { AcceptInterrupts(); };
  const CaptureOutcome outcome = RunCaptureSession(settings, counting, services);
  if (progress) progress->Clear();

  if (!outcome.setupError.empty()) return Fail(outcome.setupError);
  const bool readFailed = raw != nullptr ? raw->readError() : wavInput && wav.readError();
  const int readErrno = raw != nullptr ? raw->errorCode() : wav.errorCode();
  const std::string readFailure =
      readFailed
          ? "reading " +
                (options.input == "-" ? std::string("standard input") : "'" + options.input + "'") +
                " failed" + (readErrno != 0 ? ": " + SystemErrorText(readErrno) : "")
          : "";
  const std::uint64_t framePairs = PairsForOneFrame();
  if (!outcome.started && outcome.interrupted && outcome.pairs == 0) {
    return Fail("interrupted before any audio arrived: nothing was captured");
  }
  if (outcome.emptyInput) {
    if (readFailed) return Fail(readFailure);
    return Fail("nothing was captured: " + inputName + " holds no audio" +
                (isWavMode && options.mode == OutputMode::kWav48
                     ? std::string()
                     : "; a frame needs " + std::to_string(framePairs) + " pairs (" +
                           Seconds(framePairs) + ") of 48 kHz input"));
  }
  if (!outcome.started) {
    if (outcome.deliveryFailure != S_OK) {
      return Fail("the graph refused the first buffer (" + HresultText(outcome.deliveryFailure) +
                  ")");
    }
    return Fail("cannot create the output '" + outcome.writtenPath + "'" +
                WhyNotCreatable(outcome.writtenPath));
  }
  const std::string& written = outcome.writtenPath;

  // What the file holds, against what the input gives.
  const bool mpeg = options.mode == OutputMode::kMpeg;
  const CaptureFileReport report = mpeg ? InspectMpaFile(written) : InspectWavFile(written);
  std::uint64_t expectedData = 0;
  if (options.mode == OutputMode::kWav48) expectedData = outcome.pairs * kPairBytes;
  if (options.mode == OutputMode::kWav44) expectedData = counter.frames() * kSamplesPerFrame * 4;
  const bool complete = report.problem.empty() && (mpeg ? report.frames == counter.frames()
                                                        : report.dataBytes == expectedData);
  if (outcome.writeFailed || !complete) {
    // Keep the whole frames of a stream cut inside one, so that it still decodes to its end.
    const bool cut = mpeg && report.readable && report.wholeBytes < report.fileBytes &&
                     TruncateFile(written, report.wholeBytes);
    // The filter logs only that a write failed; what is left on disk tells the likely cause.
    if (!report.readable) {
      return Fail("writing '" + written + "' failed after " + Seconds(outcome.pairs) +
                  " of input: the file can no longer be read (was it or its folder removed?)");
    }
    return Fail("writing '" + written + "' failed after " + Seconds(outcome.pairs) +
                " of input (is the disk full?); the capture ended there: the file holds " +
                (cut || report.problem.empty() ? "what was written before the failure"
                                               : "an incomplete capture"));
  }
  if ((mpeg || options.mode == OutputMode::kWav44) && counter.frames() == 0) {
    std::remove(written.c_str());
    return Fail("nothing was captured: " + inputName + " holds " + std::to_string(outcome.pairs) +
                " pairs (" + Seconds(outcome.pairs) + "), less than one frame; a frame needs " +
                std::to_string(framePairs) + " pairs (" + Seconds(framePairs) +
                ") of 48 kHz input");
  }
  if (!readFailure.empty()) {
    return Fail(readFailure + " after " + Seconds(outcome.pairs) + "; '" + written +
                "' holds what was read");
  }
  if (outcome.limitReached) {
    Warn("'" + written + "' reached the 4 GiB limit of WAV files after " + Seconds(outcome.pairs) +
         " of input; the capture ended there");
  }
  if (outcome.interrupted) {
    std::fprintf(stderr, "%s: interrupted: the capture ends after %s of input\n", kProgram,
                 Seconds(outcome.pairs).c_str());
  }
  // An input cut inside a pair is damaged (a copy or a pipe broken off): the capture of what
  // came before stands, but the run is not a success.
  const std::size_t dropped = raw != nullptr ? raw->droppedBytes() : wav.droppedBytes();
  if (dropped != 0) {
    return Fail(inputName + ": the input ends in an incomplete pair (" + std::to_string(dropped) +
                " bytes), which was dropped; '" + written + "' holds the " +
                Seconds(outcome.pairs) + " before it");
  }
  if (wavInput && wav.endedEarly()) {
    Warn(inputName + ": the data ended before the size its header gives; captured what came");
  }

  if (std::printf("%s\n", written.c_str()) < 0 || std::fflush(stdout) != 0) {
    return Fail("writing to standard output failed: " + SystemErrorText(errno));
  }
  if (!options.quiet) {
    const double seconds = static_cast<double>(outcome.pairs) / 48000.0;
    std::string line = "captured " + Seconds(outcome.pairs) + ": ";
    if (mpeg) {
      line += std::to_string(report.frames) + " frames, " + Size(report.fileBytes) + " at " +
              std::to_string(report.bitrateKbps) + " kbit/s";
    } else {
      line += Size(report.dataBytes) + " of " +
              (options.mode == OutputMode::kWav48 ? "48 kHz" : "44.1 kHz") + " data, " +
              Size(report.fileBytes) + " in all";
    }
    if (outcome.seconds > 0) {
      char speed[32];
      std::snprintf(speed, sizeof speed, ", %.1fx real time", seconds / outcome.seconds);
      line += speed;
    }
    std::fprintf(stderr, "%s\n", line.c_str());
  }
  return 0;
}

}  // namespace quillfen

int main(int argc, char** argv) { return quillfen::RunCaptureHost(argc, argv); }
