// CaptureStatus: what became of a filter's capture, for its host (through the filter's
// IQuillfenCaptureStatus, filter/quillfen_capture_status.h) and for the capture's tests.
//
// The board that holds it is written by whoever learns something (the capture control at a
// start, the sink as it writes, on whatever thread writes the file) and read by any thread at
// any moment, a poll of a property page included: its own small lock is held only to copy a
// few fields, never across a write to the disk.
#ifndef QUILLFEN_CAPTURE_CAPTURE_STATUS_H_
#define QUILLFEN_CAPTURE_CAPTURE_STATUS_H_

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

#include "capture/capture_state.h"

namespace quillfen {

enum class CaptureState : std::int32_t {
  kIdle = 0,       // no capture was started yet
  kCapturing = 1,  // the file is open and takes the audio that arrives
  kFinished = 2,   // the capture was stopped and its file is complete
  // The last start could not create the file (the filter stayed idle): systemError says why,
  // or is 0 when the filter itself refused (a bit-rate index outside 1 to 14, no memory for
  // the encoder or the output queue, no writer thread; the log says which).
  kCreateFailed = 3,
  // Writing failed (a full disk, a file too large for the system, the file removed while it
  // was written, its finish failed): the file ends with its last whole frame or pair, and
  // nothing more is written while the capture runs on until its stop.
  kWriteFailed = 4,
  // WAV: the data reached the most the header's sizes can describe (4 GiB); the file is whole,
  // and nothing more is written while the capture runs on until its stop.
  kSizeLimitReached = 5,
};

// Who started the capture the status is about.
enum class CaptureOrigin : std::int32_t {
  kControlChannel = 0,  // the host's command 1
  kGraph = 1,           // the graph's run, into the file named through IFileSinkFilter
};

struct CaptureStatus {
  CaptureState state = CaptureState::kIdle;
  // The kind of file of the capture the state is about: kCaptureMpeg, kCaptureWav48 or
  // kCaptureWav44 (every AudioMode other than 0 and 1 captures as kCaptureWav44).
  CaptureMode mode = kCaptureMpeg;
  // In the file, as far as the capture's writer has got (the audio still queued is not
  // counted): whole Layer II frames, or WAV sample pairs.
  std::uint64_t units = 0;
  std::uint64_t bytes = 0;  // the file's length: its header (WAV) and those units
  // The system's code of the failure that set kCreateFailed or kWriteFailed: errno; on Windows
  // the system's error (ERROR_PATH_NOT_FOUND, ERROR_DISK_FULL, ...). 0 for the other states.
  std::int32_t systemError = 0;
  CaptureOrigin origin = CaptureOrigin::kControlChannel;
};

class CaptureStatusBoard {
 public:
  CaptureStatusBoard() = default;
  CaptureStatusBoard(const CaptureStatusBoard&) = delete;
  CaptureStatusBoard& operator=(const CaptureStatusBoard&) = delete;

  // Any thread.
  CaptureStatus Read() const;
  // The path of the last capture's file as its start left it (after the extension rewrite),
  // in 8-bit text; empty before the first start, and for a file whose wide name has no exact
  // 8-bit spelling (pathSpelled() false).
  std::string path() const;
  bool pathSpelled() const;
  // Copies that path with its terminating zero into `out` when it fits in `capacity`
  // characters (nothing is written otherwise); returns its length without the zero.
  std::size_t CopyPath(char* out, std::size_t capacity) const;

  // Who starts the next capture whose start or failure is told: the origin of every status
  // from then on. Set by the capture control before it opens the file.
  void SetOrigin(CaptureOrigin origin);
  // A capture of `mode` into `path` started: kCapturing, no units yet, the file `bytes` long
  // (its header). A null `path`: the file's name has no 8-bit spelling.
  void Started(const char* path, CaptureMode mode, std::uint64_t bytes);
  // A start failed: kCreateFailed with the system's error (0: the filter refused by itself).
  void CreateFailed(const char* path, CaptureMode mode, std::int32_t systemError);
  // The file now holds `units` units in `bytes` bytes.
  void Wrote(std::uint64_t units, std::uint64_t bytes);
  // Writing ended before the stop: kWriteFailed (with the system's error), which also replaces
  // kSizeLimitReached, or kSizeLimitReached while still kCapturing.
  void WritingEnded(CaptureState why, std::int32_t systemError);
  // The capture stopped with its file complete: kCapturing becomes kFinished; a failure or the
  // size limit stays what the state says.
  void Finished();

 private:
  mutable std::mutex lock_;
  CaptureStatus status_;
  CaptureOrigin nextOrigin_ = CaptureOrigin::kControlChannel;
  std::string path_;
  bool pathSpelled_ = true;
};

}  // namespace quillfen

#endif  // QUILLFEN_CAPTURE_CAPTURE_STATUS_H_
