// CaptureSession: one whole capture through the filter in a graph, as a capture program
// drives it.
//
// Builds source -> "DVD Quillfen" -> null renderer in a filter graph, makes the filter the
// graph's sync source, sends command 3 (AudioMode), command 2 (bit-rate index; the filter
// hands back its VideoClockBlock) and command 1 (the output path), and asks the filter's
// capture status (filter/quillfen_capture_status.h) whether the file could be created. Then it
// runs the graph and delivers the input buffer by buffer with its media times, writing the
// input's time as the video time, and asks the status after every buffer. At the end of the
// input, at an interrupt, or when the status says that nothing more is written (a failed
// write, the WAV size limit), it sends end of stream, stops the graph, sends command 1 again
// and takes the status the filter ends with.
//
// The first buffer is read before anything is built, so that an empty input makes no file.
// Paths are UTF-8 here; the filter gets them in the form of its 8-bit calls (ToFilterPath of
// host_system.h), which the caller has made sure that they have.
#ifndef QUILLFEN_TOOLS_CAPTURE_CAPTURE_SESSION_H_
#define QUILLFEN_TOOLS_CAPTURE_CAPTURE_SESSION_H_

#include <csignal>
#include <cstdint>
#include <functional>
#include <string>

#include "filter/quillfen_capture_status.h"
#include "tools/capture/graph_services.h"
#include "tools/capture/pcm_reader.h"

namespace quillfen {

struct CaptureSettings {
  long audioMode = 0;             // command 3: 0 MPEG, 1 WAV 48 kHz, 2 WAV 44.1 kHz
  long bitrateIndex = 11;         // command 2: 1 to 14
  std::string path;               // command 1, UTF-8; the filter may rewrite its extension
  std::size_t bufferPairs = 960;  // pairs per buffer (960 = 20 ms)
  std::string modulePath;         // where to load the filter from (empty: the default search)
  std::string logPath;            // the filter's log file, UTF-8 (empty: none)
  // When set and nonzero before a buffer is read, the capture stops there (and is finished).
  const volatile std::sig_atomic_t* interrupted = nullptr;
  // Called before the graph and its filters are made, and once the graph runs (a host that
  // keeps signals from the threads the graph makes uses them).
  std::function<void()> buildingGraph;
  std::function<void()> graphRunning;
  // Called after every buffer with the pairs delivered so far.
  std::function<void(std::uint64_t pairs)> progress;
};

struct CaptureOutcome {
  std::string setupError;   // the graph could not be built or run (nothing captured)
  bool emptyInput = false;  // the input held no whole pair: nothing was started
  bool started = false;     // the filter's capture ran (its file could be created)
  // The filter's capture status, at the end (after the stop when it started), and the path of
  // its file as the filter gives it.
  QuillfenCaptureStatus status{};
  std::string writtenPath;         // UTF-8
  long logError = 0;               // errno of the first message that missed the log (GetLogError)
  std::uint64_t pairs = 0;         // input pairs delivered to the filter
  bool interrupted = false;        // stopped by `interrupted` before the input ended
  HRESULT deliveryFailure = S_OK;  // a buffer the graph refused; the capture ended there
  double seconds = 0;              // wall time from the first read of the input to the stop
};

CaptureOutcome RunCaptureSession(const CaptureSettings& settings, PcmReader& source,
                                 GraphServices& services);

// The start time of a buffer that begins after `pairs` pairs at 48 kHz, in 100-ns units.
inline std::int64_t PairsToReferenceTime(std::uint64_t pairs) {
  return static_cast<std::int64_t>(pairs * 625 / 3);
}

}  // namespace quillfen

#endif  // QUILLFEN_TOOLS_CAPTURE_CAPTURE_SESSION_H_
