// The command line of quillfen-capture:
//
//   quillfen-capture [options] [INPUT]
//
// INPUT is a 48 kHz 16-bit stereo WAV file, or "-" for standard input (a WAV stream, or raw
// signed 16-bit little-endian 48 kHz stereo PCM); without INPUT the built-in test programme
// is captured. Options (each value also as --name=VALUE):
//   -o, --output PATH   the capture file; the filter rewrites a three-letter extension to
//                       ".mpa" or ".wav" (default: see RequestedOutputPath). Not "-": a
//                       capture file is patched after it is written, so it must be a file
//                       (or a device such as the null device)
//   -n, --no-clobber    refuse an output or a log that exists as a file
//   --mode MODE         mpeg (default), wav48 or wav44
//   --bitrate KBPS      Layer II bit rate of mpeg captures, 32 ... 384 (default 224)
//   --buffer-ms N       length of the buffers handed to the filter, 1 to 10000 (default 20)
//   --log FILE          write the filter's diagnostic log to FILE
//   --module PATH       the filter's module to load
//   -q, --quiet         no summary and no progress
//   --version           print the version and exit
//   -h, --help          print the usage and exit
// Parsing only: nothing is opened here, so another host can share the same command line.
#ifndef QUILLFEN_TOOLS_CAPTURE_CAPTURE_OPTIONS_H_
#define QUILLFEN_TOOLS_CAPTURE_CAPTURE_OPTIONS_H_

#include <string>

namespace quillfen {

enum class OutputMode { kMpeg, kWav48, kWav44 };

struct CaptureOptions {
  std::string input;   // a WAV path, "-" for standard input, empty for the test programme
  std::string output;  // as given with -o; empty when none was given
  OutputMode mode = OutputMode::kMpeg;
  int bitrateKbps = 224;
  int bitrateIndex = 11;  // the Layer II index of bitrateKbps, 1 to 14
  bool bitrateGiven = false;
  int bufferMs = 20;       // the length of each buffer handed to the intake
  std::string logPath;     // empty: no log
  std::string modulePath;  // empty: the default search
  bool quiet = false;
  bool noClobber = false;  // an existing file is refused as output or log
  bool help = false;
  bool version = false;
};

struct OptionsResult {
  bool ok = false;
  std::string error;  // one line, without the program name, when !ok
  CaptureOptions options;
};

// Parses argv[1] to argv[argc - 1]. With --help or --version anywhere the result is ok and
// `help` or `version` is set, whatever else the line holds.
OptionsResult ParseCaptureOptions(int argc, const char* const* argv);

// The usage text, ending in a newline.
std::string CaptureUsage();

// The AudioMode value (command 3) of a mode: 0 MPEG, 1 WAV at 48 kHz, 2 WAV at 44.1 kHz.
long AudioModeOf(OutputMode mode);

// The name the test programme's capture takes by default.
inline constexpr char kTestProgrammeName[] = "quillfen-test";

// The output path a capture uses: `output` when given, else INPUT's name with its extension
// (if any) replaced by ".mp2", "capture.mp2" for standard input, "quillfen-test.mp2" for the
// test programme; in the WAV modes "-48k" or "-44k" goes before the ".mp2", so that a default
// name never names a WAV input itself (nor does one in MPEG mode: an input that the default
// would overwrite gets "-capture" added). The filter then rewrites ".mp2" to the extension of
// the mode.
std::string RequestedOutputPath(const CaptureOptions& options);

// The file that the filter writes for `path` in `mode`, after its extension rewrite (made on
// the form of the path the filter takes, as the filter makes it).
std::string FinalOutputPath(const std::string& path, OutputMode mode);

}  // namespace quillfen

#endif  // QUILLFEN_TOOLS_CAPTURE_CAPTURE_OPTIONS_H_
