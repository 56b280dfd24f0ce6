// The command line of quillfen-capture:
//
//   quillfen-capture [options] [INPUT]
//
// INPUT is a 48 kHz 16-bit stereo WAV file, or "-" for raw signed 16-bit little-endian 48 kHz
// stereo PCM on standard input. Options (each value also as --name=VALUE):
//   -o, --output PATH   the capture file; the filter rewrites a three-letter extension to
//                       ".mpa" or ".wav" (default: INPUT's name with ".mp2", or capture.mp2).
//                       Not "-": a capture file is patched after it is written, so it must be
//                       a file
//   --mode MODE         mpeg (default), wav48 or wav44
//   --bitrate KBPS      Layer II bit rate of mpeg captures, 32 ... 384 (default 224)
//   --buffer-ms N       length of the buffers handed to the filter, 1 to 10000 (default 20)
//   --log FILE          write the filter's diagnostic log to FILE
//   --help              print the usage and exit
// Parsing only: nothing is opened here, so another host can share the same command line.
#ifndef QUILLFEN_TOOLS_CAPTURE_CAPTURE_OPTIONS_H_
#define QUILLFEN_TOOLS_CAPTURE_CAPTURE_OPTIONS_H_

#include <string>

namespace quillfen {

enum class OutputMode { kMpeg, kWav48, kWav44 };

struct CaptureOptions {
  std::string input;   // a WAV path, or "-" for raw PCM on standard input
  std::string output;  // as given with -o; empty when none was given
  OutputMode mode = OutputMode::kMpeg;
  int bitrateKbps = 224;
  int bitrateIndex = 11;  // the Layer II index of bitrateKbps, 1 to 14
  int bufferMs = 20;      // the length of each buffer handed to the intake
  std::string logPath;    // empty: no log
  bool help = false;
};

struct OptionsResult {
  bool ok = false;
  std::string error;  // one line, without the program name, when !ok
  CaptureOptions options;
};

// Parses argv[1] to argv[argc - 1]. With --help anywhere the result is ok and `help` is set,
// whatever else the line holds.
OptionsResult ParseCaptureOptions(int argc, const char* const* argv);

// The usage text, ending in a newline.
std::string CaptureUsage();

// The AudioMode value (command 3) of a mode: 0 MPEG, 1 WAV at 48 kHz, 2 WAV at 44.1 kHz.
long AudioModeOf(OutputMode mode);

// The output path a capture uses: `output` when given, else INPUT's name with its extension
// (if any) replaced by ".mp2", or "capture.mp2" for standard input. The filter then rewrites
// ".mp2" to the extension of the mode.
std::string RequestedOutputPath(const CaptureOptions& options);

}  // namespace quillfen

#endif  // QUILLFEN_TOOLS_CAPTURE_CAPTURE_OPTIONS_H_
