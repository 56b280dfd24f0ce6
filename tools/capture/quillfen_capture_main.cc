// quillfen-capture: turns 48 kHz 16-bit stereo PCM into a capture file through the filter's
// capture front end. See capture_options.h for the command line.
//
// Exit status: 0 when the file was written, 1 when the input or an output cannot be used,
// 2 for a bad command line.
#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/diagnostic_log.h"
#include "common/output_path.h"
#include "tools/capture/capture_options.h"
#include "tools/capture/capture_session.h"
#include "tools/capture/pcm_reader.h"
#include "tools/capture/wav_reader.h"

namespace quillfen {

namespace {

constexpr char kProgram[] = "quillfen-capture";

int Fail(const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", kProgram, message.c_str());
  return 1;
}

std::string Describe(const WavFormat& f) {
  std::string kind = f.pcm ? "integer PCM" : "format " + std::to_string(f.formatTag);
  return std::to_string(f.sampleRate) + " Hz, " + std::to_string(f.channels) +
         (f.channels == 1 ? " channel, " : " channels, ") + std::to_string(f.bitsPerSample) +
         "-bit " + kind;
}

bool IsCapturable(const WavFormat& f) {
  return f.pcm && f.channels == 2 && f.sampleRate == 48000 && f.bitsPerSample == 16 &&
         f.blockAlign == 4;
}

// The file that the filter will write for `path` in `mode`, after its extension rewrite.
std::string FinalOutputPath(const std::string& path, OutputMode mode) {
  std::vector<char> buffer(path.begin(), path.end());
  buffer.push_back('\0');
  RewriteExtension(buffer.data(), mode == OutputMode::kMpeg ? ".mpa" : ".wav");
  return buffer.data();
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa;
  struct stat sb;
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// Set by SIGINT and SIGTERM: the capture then stops and its file is finished, so that a
// recording from a pipe ended with Ctrl-C keeps everything up to that moment. A signal handler
// can reach nothing but a static flag.
volatile std::sig_atomic_t g_interrupted = 0;

void OnInterrupt(int) { g_interrupted = 1; }

void CatchInterrupts() {
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a waiting read returns, and the capture ends there
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

int RunCaptureHost(int argc, char** argv) {
  const OptionsResult parsed = ParseCaptureOptions(argc, argv);
  if (!parsed.ok) {
    std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", kProgram, parsed.error.c_str(), kProgram);
    return 2;
  }
  const CaptureOptions& options = parsed.options;
  if (options.help) {
    std::fputs(CaptureUsage().c_str(), stdout);
    return 0;
  }

  // The input: a WAV file, or raw pairs on standard input.
  std::unique_ptr<std::FILE, FileCloser> inputFile;
  WavReader wav;
  std::unique_ptr<PcmReader> source;
  RawPcmReader* raw = nullptr;
  if (options.input == "-") {
    auto stdinSource = std::make_unique<RawPcmReader>(stdin, &g_interrupted);
    raw = stdinSource.get();
    source = std::move(stdinSource);
  } else {
    struct stat st;
    if (::stat(options.input.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      return Fail("cannot read '" + options.input + "': it is a directory");
    }
    inputFile.reset(std::fopen(options.input.c_str(), "rb"));
    if (!inputFile) {
      return Fail("cannot open '" + options.input + "': " + std::strerror(errno));
    }
    std::string error;
    if (!wav.Open(inputFile.get(), error)) return Fail(options.input + ": " + error);
    if (!IsCapturable(wav.format())) {
      return Fail(options.input + ": the input is " + Describe(wav.format()) +
                  "; a capture needs 48000 Hz, 2 channels, 16-bit integer PCM");
    }
    if (wav.truncated()) {
      std::fprintf(stderr,
                   "%s: warning: %s: the data chunk is cut short (%u bytes declared, %llu "
                   "present); capturing what is there\n",
                   kProgram, options.input.c_str(), wav.declaredDataBytes(),
                   static_cast<unsigned long long>(wav.dataBytes()));
    }
    source = std::make_unique<WavPcmReader>(wav);
  }

  const std::string requested = RequestedOutputPath(options);
  const std::string final = FinalOutputPath(requested, options.mode);
  if (options.input != "-" && SameFile(options.input, final)) {
    return Fail("the output '" + final + "' is the input file itself; choose another with -o");
  }

  DiagnosticLog log;
  if (!options.logPath.empty()) {
    std::FILE* logFile = std::fopen(options.logPath.c_str(), "w");
    if (logFile == nullptr) {
      return Fail("cannot create the log '" + options.logPath + "': " + std::strerror(errno));
    }
    log.Attach(logFile);
  }

  CaptureSettings settings;
  settings.audioMode = AudioModeOf(options.mode);
  settings.bitrateIndex = options.bitrateIndex;
  settings.path = requested;
  settings.bufferPairs = static_cast<std::size_t>(options.bufferMs) * 48;
  settings.interrupted = &g_interrupted;
  CatchInterrupts();
  errno = 0;
  const CaptureOutcome outcome = RunCaptureSession(settings, *source, log);
  if (!outcome.started) {
    const int why = errno;
    return Fail("cannot create the output '" + outcome.writtenPath + "'" +
                (why != 0 ? std::string(": ") + std::strerror(why) : std::string()));
  }
  if (outcome.writeFailed) {
    return Fail("writing '" + outcome.writtenPath +
                "' failed (is the disk full?); the file is "
                "incomplete");
  }
  if (outcome.sizeLimitReached) {
    std::fprintf(stderr,
                 "%s: warning: '%s' reached the 4 GiB limit of WAV files; the audio "
                 "after that point is not in it\n",
                 kProgram, outcome.writtenPath.c_str());
  }
  if (outcome.interrupted) {
    std::fprintf(stderr, "%s: interrupted: the capture ends after %llu pairs\n", kProgram,
                 static_cast<unsigned long long>(outcome.pairs));
  }
  if (raw == nullptr && wav.readError()) {
    return Fail("reading '" + options.input + "' failed after " + std::to_string(outcome.pairs) +
                " pairs; '" + outcome.writtenPath + "' holds what was read");
  }
  if (raw != nullptr) {
    if (raw->readError()) {
      return Fail("reading standard input failed after " + std::to_string(outcome.pairs) +
                  " pairs; '" + outcome.writtenPath + "' holds what was read");
    }
    if (raw->droppedBytes() != 0) {
      std::fprintf(stderr,
                   "%s: warning: the input ends in an incomplete pair (%zu bytes), "
                   "which was dropped\n",
                   kProgram, raw->droppedBytes());
    }
  }
  std::printf("%s\n", outcome.writtenPath.c_str());
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace quillfen

int main(int argc, char** argv) { return quillfen::RunCaptureHost(argc, argv); }
