// CaptureSession: one whole capture driven through the filter's capture front end, as a host
// does it: command 3 (AudioMode), command 2 (bit-rate index), command 1 (start), one Transform
// per buffer with its start and end times, command 1 (stop).
#ifndef QUILLFEN_TOOLS_CAPTURE_CAPTURE_SESSION_H_
#define QUILLFEN_TOOLS_CAPTURE_CAPTURE_SESSION_H_

#include <csignal>
#include <cstdint>
#include <string>

#include "common/diagnostic_log.h"
#include "tools/capture/pcm_reader.h"

namespace quillfen {

struct CaptureSettings {
  long audioMode = 0;             // command 3: 0 MPEG, 1 WAV 48 kHz, 2 WAV 44.1 kHz
  long bitrateIndex = 11;         // command 2: 1 to 14
  std::string path;               // command 1; the filter may rewrite its extension
  std::size_t bufferPairs = 960;  // pairs per Transform (960 = 20 ms)
  // When set and nonzero before a buffer is read, the capture stops there (and is finished).
  const volatile std::sig_atomic_t* interrupted = nullptr;
};

struct CaptureOutcome {
  bool started = false;              // the start succeeded (the file could be created)
  std::string writtenPath;           // the path as the filter left it: the file written
  std::uint64_t pairs = 0;           // input pairs handed to the intake
  std::int64_t firstStartTime = -1;  // what the filter reported as the first buffer's start
  bool interrupted = false;          // stopped by `interrupted` before the input ended
  bool writeFailed = false;          // the file is incomplete: a write to it failed
  bool sizeLimitReached = false;     // WAV only: the audio past the 32-bit size limit is missing
};

// Runs the capture from `source` until it ends. `log` is the filter's diagnostic log (attached
// or not). When the start fails nothing is read from `source`.
CaptureOutcome RunCaptureSession(const CaptureSettings& settings, PcmReader& source,
                                 DiagnosticLog& log);

// The start time of a buffer that begins after `pairs` pairs at 48 kHz, in 100-ns units.
inline std::int64_t PairsToReferenceTime(std::uint64_t pairs) {
  return static_cast<std::int64_t>(pairs * 625 / 3);
}

}  // namespace quillfen

#endif  // QUILLFEN_TOOLS_CAPTURE_CAPTURE_SESSION_H_
