// CaptureSession: one whole capture through the filter in a graph, as a capture program
// drives it.
//
// Builds source -> "DVD Quillfen" -> null renderer in a filter graph, makes the filter the
// graph's sync source, sends command 3 (AudioMode), command 2 (bit-rate index; the filter
// hands back its VideoClockBlock) and command 1 (the output path and a start-time variable),
// runs the graph and delivers the input buffer by buffer with its media times, writing the
// input's time as the video time. At the end of the input (or at an interrupt, a write failure
// the filter reported, or the host's size limit) it sends end of stream, stops the graph and
// sends command 1 again.
//
// The filter says whether its output could be created only in its log: the host sees it in the
// start-time variable, which the first buffer of a running capture fills. So the first buffer
// is read before anything starts (an empty input starts nothing), and when the variable is
// still unset after that buffer the capture never started and no stop is sent.
#ifndef QUILLFEN_TOOLS_CAPTURE_CAPTURE_SESSION_H_
#define QUILLFEN_TOOLS_CAPTURE_CAPTURE_SESSION_H_

#include <csignal>
#include <cstdint>
#include <functional>
#include <string>

#include "tools/capture/graph_services.h"
#include "tools/capture/pcm_reader.h"

namespace quillfen {

struct CaptureSettings {
  long audioMode = 0;             // command 3: 0 MPEG, 1 WAV 48 kHz, 2 WAV 44.1 kHz
  long bitrateIndex = 11;         // command 2: 1 to 14
  std::string path;               // command 1; the filter may rewrite its extension
  std::size_t bufferPairs = 960;  // pairs per buffer (960 = 20 ms)
  std::string modulePath;         // where to load the filter from (empty: the default search)
  std::string logPath;            // the filter's log file (empty: none)
  // Input pairs after which the capture ends (the host's own limit, such as the WAV size).
  std::uint64_t maxPairs = UINT64_MAX;
  // When set and nonzero before a buffer is read, the capture stops there (and is finished).
  const volatile std::sig_atomic_t* interrupted = nullptr;
  // Called before the graph and its filters are made, and once the graph runs (a host that
  // keeps signals from the threads the graph makes uses them).
  std::function<void()> buildingGraph;
  std::function<void()> graphRunning;
  // Called after every buffer with the pairs delivered so far.
  std::function<void(std::uint64_t pairs)> progress;
  // Asked after every buffer: true when the filter reported a failed write (the capture then
  // ends there).
  std::function<bool()> writeFailed;
};

struct CaptureOutcome {
  std::string setupError;            // the graph could not be built or run (nothing started)
  bool emptyInput = false;           // the input held no whole pair: nothing was started
  bool started = false;              // the filter's capture ran (its file could be created)
  std::string writtenPath;           // the path as the filter left it: the file written
  std::uint64_t pairs = 0;           // input pairs delivered to the filter
  std::int64_t firstStartTime = -1;  // what the filter reported as the first buffer's start
  bool interrupted = false;          // stopped by `interrupted` before the input ended
  bool writeFailed = false;          // stopped because writeFailed said so
  bool limitReached = false;         // stopped at maxPairs
  HRESULT deliveryFailure = S_OK;    // a buffer the graph refused; the capture ended there
  double seconds = 0;                // wall time from the start to the stop
};

CaptureOutcome RunCaptureSession(const CaptureSettings& settings, PcmReader& source,
                                 GraphServices& services);

// The start time of a buffer that begins after `pairs` pairs at 48 kHz, in 100-ns units.
inline std::int64_t PairsToReferenceTime(std::uint64_t pairs) {
  return static_cast<std::int64_t>(pairs * 625 / 3);
}

}  // namespace quillfen

#endif  // QUILLFEN_TOOLS_CAPTURE_CAPTURE_SESSION_H_
