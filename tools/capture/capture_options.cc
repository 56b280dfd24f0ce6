/*
 * Turns the command line into CaptureOptions, and those options into the path to ask the filter
 * for and the path it will write. ParseCaptureOptions goes through the arguments once and keeps
 * the first error, but reads on so that a later --help or --version still counts.
 * RequestedOutputPath picks the path, and calls FinalOutputPath to see whether a default name
 * would end up as the input itself. The usage text, the bit-rate check and its error message draw
 * on the same table, so they list and accept the same rates.
 */
#include "tools/capture/capture_options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/output_path.h"
#include "encoder/bitrate_tables.h"
#include "tools/capture/host_system.h"

namespace quillfen {

namespace {

// 10 s, or 480000 pairs at 48 kHz. CaptureUsage spells the limit out in its text, so the two have
// to change together.
constexpr int kMaxBufferMs = 10000;

// Added to default names in the WAV modes, so that a WAV input never names its own capture.
const char* ModeSuffix(OutputMode mode) {
  switch (mode) {
    case OutputMode::kMpeg:
      return "";
    case OutputMode::kWav48:
      return "-48k";
    case OutputMode::kWav44:
      return "-44k";
  }
  return "";
}

bool ParseInt(const std::string& text, int& value) {
  if (text.empty()) return false;
  // strtol reports overflow only through errno and does not clear it on success, so an old error
  // would otherwise reject a good number.
  errno = 0;
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  // The test of *end refuses "20ms" and "abc", where parsing stops before the end. The bounds keep
  // the cast within a 32-bit int where long is wider. On failure `value` is left as it was.
  if (errno != 0 || *end != '\0' || v < -1000000000L || v > 1000000000L) return false;
  value = static_cast<int>(v);
  return true;
}

std::string BitrateList() {
  std::string list;
  for (int index = kFirstValidBitrateIndex; index <= kLastValidBitrateIndex; ++index) {
    if (!list.empty()) list += ' ';
    list += std::to_string(kLayer2BitrateKbps[index]);
  }
  return list;
}

}  // namespace

std::string CaptureUsage() {
  // The defaults named here (224, 20) are plain text; the values in force are the initializers in
  // CaptureOptions.
  return "Usage: quillfen-capture [options] [INPUT]\n"
         "Captures 48 kHz 16-bit stereo PCM through the Quillfen filter into an MPEG-1 Layer II\n"
         "stream (.mpa) or a WAV file, and prints the path of the file written.\n"
         "\n"
         "INPUT is a WAV or RF64 file of 48 kHz 16-bit stereo PCM, or - for standard input (a\n"
         "pipe or a FIFO as INPUT is read the same way): a WAV stream, or raw signed 16-bit\n"
         "little-endian 48 kHz stereo. Without INPUT, a built-in test programme of 20 s\n"
         "(tones, a sweep, noise bursts, silence) is captured.\n"
         "\n"
         "Options:\n"
         "  -o, --output PATH   the file to capture to; the filter replaces a three-letter\n"
         "                      extension with .mpa (mpeg) or .wav (wav48, wav44), so\n"
         "                      -o take.mp2 writes take.mpa (default: INPUT's name, or\n"
         "                      capture.mp2 for standard input, quillfen-test.mp2 for the test\n"
         "                      programme; -48k or -44k is added in the WAV modes); a device\n"
         "                      such as /dev/null or NUL is written to\n"
         "  --mode MODE         mpeg (default), wav48 (the input unchanged) or wav44 (converted\n"
         "                      to 44.1 kHz)\n"
         "  --bitrate KBPS      bit rate of mpeg captures: " +
         BitrateList() +
         "\n"
         "                      (default 224)\n"
         "  --buffer-ms N       length of the buffers handed to the filter, 1 to 10000 ms\n"
         "                      (default 20)\n"
         "  --log FILE          write the filter's diagnostic log to FILE\n"
         "  --module PATH       the filter's module to load (default: QUILLFEN_MODULE, else\n"
         "                      the one beside this program or installed with it)\n"
         "  -n, --no-clobber    refuse an output or a log that exists as a file (without it,\n"
         "                      both are overwritten)\n"
         "  -q, --quiet         print only the path written (and errors)\n"
         "  --version           print the version and exit\n"
         "  -h, --help          show this help and exit\n";
}

long AudioModeOf(OutputMode mode) {
  // Spelled out instead of cast from the enum, so that reordering OutputMode cannot change the
  // number given to the filter.
  switch (mode) {
    case OutputMode::kMpeg:
      return 0;
    case OutputMode::kWav48:
      return 1;
    case OutputMode::kWav44:
      return 2;
  }
  return 0;
}

std::string RequestedOutputPath(const CaptureOptions& options) {
  if (!options.output.empty()) return options.output;
  if (options.input.empty())
    return std::string(kTestProgrammeName) + ModeSuffix(options.mode) + ".mp2";
  if (options.input == "-") return std::string("capture") + ModeSuffix(options.mode) + ".mp2";
  std::string stem = options.input;
  const std::size_t slash = stem.find_last_of("/\\");
  const std::size_t dot = stem.find_last_of('.');
  // The dot must lie beyond the first character of the file name. In "a.b/take" it is at 1, before
  // the slash at 3, and in "dir/.wav" it is at 4, not past 4, so both stay whole;
  // "dir/take.v2.wav" loses only ".wav".
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash + 1)) {
    stem.erase(dot);
  }
  // For take.wav in wav48 mode this gives take-48k.mp2, which becomes take-48k.wav; without the
  // suffix it would become take.wav, the input.
  stem += ModeSuffix(options.mode);
  // An input named like the file it would give (a WAV file called take.mpa) keeps its name.
  std::string path = stem + ".mp2";
  // With take.mpa in MPEG mode, the stem "take" gives take.mp2, whose final form is take.mpa
  // again, so the path becomes take-capture.mp2 and the file take-capture.mpa.
  if (FinalOutputPath(path, options.mode) == options.input) path = stem + "-capture.mp2";
  return path;
}

std::string FinalOutputPath(const std::string& path, OutputMode mode) {
  std::string filterForm;
  std::string why;
  // A path that cannot be converted is not reported here: `why` is dropped and the rewrite is made
  // on the path as given, so the caller gets a name in either case.
  const bool passed = ToFilterPath(path, filterForm, why);
  std::vector<char> buffer;
  if (passed) {
    buffer.assign(filterForm.begin(), filterForm.end());
  } else {
    buffer.assign(path.begin(), path.end());
  }
  // The rewrite works in place on a C string, hence the terminator. The buffer has no spare room,
  // which suffices because a three-letter extension is swapped for another, as .mp2 for .mpa.
  buffer.push_back('\0');
  RewriteExtension(buffer.data(), mode == OutputMode::kMpeg ? ".mpa" : ".wav");
  return passed ? FromFilterPath(buffer.data()) : std::string(buffer.data());
}

OptionsResult ParseCaptureOptions(int argc, const char* const* argv) {
  OptionsResult result;
  CaptureOptions& o = result.options;
  bool haveInput = false;
  bool optionsEnded = false;
  std::string error;

  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // A lone "-" is standard input, not an option, and after "--" even a name such as "-take.wav"
    // is an input.
    if (optionsEnded || arg == "-" || arg.empty() || arg[0] != '-') {
      if (haveInput) {
        if (error.empty())
          error = "more than one input given ('" + o.input + "' and '" + arg + "')";
        continue;
      }
      o.input = arg;
      haveInput = true;
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (arg == "--help" || arg == "-h") {
      o.help = true;
      continue;
    }
    if (arg == "--version") {
      o.version = true;
      continue;
    }
    if (arg == "--quiet" || arg == "-q") {
      o.quiet = true;
      continue;
    }
    if (arg == "--no-clobber" || arg == "-n") {
      o.noClobber = true;
      continue;
    }

    // An option with a value: "--name VALUE", "--name=VALUE", "-o VALUE" or "-oVALUE".
    std::string name = arg;
    std::string value;
    bool haveValue = false;
    if (arg.rfind("--", 0) == 0) {
      const std::size_t eq = arg.find('=');
      // The split is at the first '=', so "--output=a=b.wav" gives the value "a=b.wav". An empty
      // value, as in "--log=", still counts as given and does not take the next argument.
      if (eq != std::string::npos) {
        name = arg.substr(0, eq);
        value = arg.substr(eq + 1);
        haveValue = true;
      }
    } else if (arg.rfind("-o", 0) == 0 && arg.size() > 2) {
      name = "-o";
      value = arg.substr(2);
      haveValue = true;
    }
    const bool known = name == "-o" || name == "--output" || name == "--mode" ||
                       name == "--bitrate" || name == "--buffer-ms" || name == "--log" ||
                       name == "--module";
    // Checked before a value is fetched, so that an unknown option does not swallow the argument
    // after it. A flag with a value, such as "--quiet=yes", ends here too.
    if (!known) {
      if (error.empty()) error = "unknown option '" + arg + "'";
      continue;
    }
    if (!haveValue) {
      if (i + 1 >= argc) {
        if (error.empty()) error = "option '" + name + "' needs a value";
        continue;
      }
      // The next argument is taken even when it starts with '-', which is how "-o -" reaches its
      // own message below.
      value = argv[++i];
    }
    // The value has been consumed by now, so after an earlier error it is not mistaken for an
    // input. Past this line `error` is empty, and the branches below can set it without hiding an
    // earlier one.
    if (!error.empty()) continue;

    if (name == "-o" || name == "--output") {
      if (value.empty()) error = "the output path is empty";
      if (value == "-") error = "the output must be a file, not standard output";
      o.output = value;
    } else if (name == "--mode") {
      if (value == "mpeg") {
        o.mode = OutputMode::kMpeg;
      } else if (value == "wav48") {
        o.mode = OutputMode::kWav48;
      } else if (value == "wav44") {
        o.mode = OutputMode::kWav44;
      } else {
        error = "unknown mode '" + value + "' (use mpeg, wav48 or wav44)";
      }
    } else if (name == "--bitrate") {
      int kbps = 0;
      int index = 0;
      if (ParseInt(value, kbps)) {
        for (int k = kFirstValidBitrateIndex; k <= kLastValidBitrateIndex; ++k) {
          if (kLayer2BitrateKbps[k] == kbps) index = k;
        }
      }
      // Index 0 is no valid rate, so it marks both text that is not a number and a rate missing
      // from the table: "224" gives 11, "100" leaves 0.
      if (index == 0) {
        error = "unsupported bit rate '" + value + "' (use one of " + BitrateList() + ")";
      } else {
        // Set together, because bitrateIndex must stay the index of bitrateKbps; bitrateGiven
        // tells an explicit 224 from the default.
        o.bitrateKbps = kbps;
        o.bitrateIndex = index;
        o.bitrateGiven = true;
      }
    } else if (name == "--buffer-ms") {
      int ms = 0;
      // ParseInt runs first, so the range is tested on a parsed number: 1 and 10000 pass, 0 and
      // 10001 do not.
      if (!ParseInt(value, ms) || ms < 1 || ms > kMaxBufferMs) {
        error = "buffer length '" + value + "' is not a whole number of ms from 1 to " +
                std::to_string(kMaxBufferMs);
      } else {
        o.bufferMs = ms;
      }
    } else if (name == "--log") {
      if (value.empty()) error = "the log path is empty";
      o.logPath = value;
    } else if (name == "--module") {
      if (value.empty()) error = "the module path is empty";
      o.modulePath = value;
    }
  }

  // Help and version win over a faulty line: the error found is dropped, not returned.
  if (o.help || o.version) {
    result.ok = true;
    return result;
  }
  result.error = error;
  result.ok = error.empty();
  return result;
}

}  // namespace quillfen
