// CaptureFrontEnd: the filter's capture control channel and its audio intake.
//
// The host drives captures through the filter's control channel (filter/control_command.h),
// whose three commands the filter turns into the calls StartOrStop, SetBitrate and
// SetAudioMode. A graph may capture too, into the file named through the filter's
// IFileSinkFilter, from its start of streaming to its stop (StartGraphCapture,
// StopGraphCapture); one capture runs at a time, and the one that runs is never ended by the
// other's start.
//
// The streaming thread hands every media buffer to Transform (the filter's in-place hook),
// which logs its times and, while a capture runs, takes 16-bit stereo 48 kHz PCM into the
// capture: appended to the WAV file as it is (48 kHz WAV), or converted to 44.1 kHz and
// gathered into frames of kSamplesPerFrame that are appended (44.1 kHz WAV) or encoded (MPEG),
// each Layer II frame then appended. Both kinds of file are written by one sink
// (capture/capture_file.h), which also keeps the capture's status (capture/capture_status.h),
// behind a bounded queue (capture/write_behind_file.h): the streaming thread hands each unit
// over and goes on, and the capture's writer thread puts it on the disk, so a disk that stalls
// holds up the graph only once the queue's span of audio is used up.
//
// Threads: the control calls run on the host's control thread and are serialised with each
// other; Transform runs on the streaming thread, the encoder with it; the file is written on
// the capture's writer thread, from its start to its stop. A start opens the file before the
// clock raises captureFlag. A stop lowers captureFlag, waits unless its caller knows that no
// buffer can be inside the intake (capture/stop_wait.h), and then, under the same lock that
// Transform holds while it hands units over, so never while a buffer is inside, waits until
// the writer has written everything queued and finishes the file. The clock
// (capture/capture_clock.h) holds captureFlag and the VideoClockBlock and reads them under its
// clock lock.
#ifndef QUILLFEN_CAPTURE_CAPTURE_FRONT_END_H_
#define QUILLFEN_CAPTURE_CAPTURE_FRONT_END_H_

#include <atomic>
#include <cstdint>
#include <mutex>

#include "capture/capture_clock.h"
#include "capture/capture_file.h"
#include "capture/capture_state.h"
#include "capture/capture_status.h"
#include "capture/frame_assembly.h"
#include "capture/media_buffer_view.h"
#include "capture/resampler.h"
#include "capture/stop_wait.h"
#include "capture/wav_header.h"
#include "capture/write_behind_file.h"
#include "common/diagnostic_log.h"
#include "common/named_buffer.h"
#include "encoder/mpa_encoder.h"
#include "platform/platform.h"

namespace quillfen {

class CaptureFrontEnd : private FrameSink, private MpaFrameOutput {
 public:
  // `log` and `clock` must outlive the front end. `sleep` spends a stop's wait; `allocate` is
  // how the encoder obtains its working buffers and the sink its queue, `wavDataLimit` where a
  // WAV file is full, and `writeBehind` the queue's span and the writer's gate (tests pass a
  // failing allocator, a lower limit, a smaller queue and a gate that stands for a stalled
  // disk).
  CaptureFrontEnd(DiagnosticLog& log, CaptureClock& clock, StopSleeper sleep = SleepOnCallingThread,
                  NamedBufferAllocator allocate = AllocateNamedBuffer,
                  std::uint32_t wavDataLimit = kWavMaxDataBytes,
                  WriteBehindConfig writeBehind = {});
  // A capture still running is finished (everything queued written, its file completed and
  // closed, its writer thread ended), without the wait.
  ~CaptureFrontEnd();
  CaptureFrontEnd(const CaptureFrontEnd&) = delete;
  CaptureFrontEnd& operator=(const CaptureFrontEnd&) = delete;

  // Command 1. While Idle starts a capture in the current AudioMode: `path` is the output
  // path, a writable zero-terminated 8-bit string whose extension the open rewrites in place
  // (common/output_path.h), or nullptr for the default path; `startTimeOut` receives the start
  // time of the capture's first accepted buffer, or is nullptr. When the file cannot be
  // created the open logs why, the status says so and the capture stays Idle. While Capturing
  // stops the capture and, after the wait of capture/stop_wait.h unless `inFlight` says that no
  // buffer can be inside the intake, waits until everything queued is written and finishes the
  // file; neither path nor start time is read.
  void StartOrStop(char* path, std::int64_t* startTimeOut,
                   BuffersInFlight inFlight = BuffersInFlight::kPossible);

  // The graph's capture (the filter's IFileSinkFilter): a capture into the file `path` names
  // exactly (the system's wide form, capture/output_file_system.h; no extension rewrite), in
  // the current AudioMode and OutputBitrate, from the graph's start of streaming to its stop.
  // It has no start-time target and leaves the clock to the timer (no host writes a video time
  // for it), and command 1 does not touch it (ignored, logged). It starts only while no capture
  // runs: kBusy while the host's capture runs, which goes on untouched; kCreateFailed when the
  // file cannot be created (the status says why, as for command 1).
  enum class GraphStart { kStarted, kBusy, kCreateFailed };
  GraphStart StartGraphCapture(const wchar_t* path);
  // Finishes the graph's capture at once: its caller knows that no buffer is inside the
  // intake (the graph's streaming has stopped). Nothing when none runs.
  void StopGraphCapture();
  // True while the graph's capture runs.
  bool graphCapturing() const { return graphCapture_.load(std::memory_order_acquire); }

  // Command 2: the bit-rate index of the next MPEG capture (not checked here: the open refuses
  // an index outside 1 to 14). When `videoClockOut` is not null it receives the address of the
  // VideoClockBlock. Logs "\nPass VideoClock:%p OutputBitrate:%d\n".
  void SetBitrate(LONG bitrateIndex, void** videoClockOut);

  // Command 3: the AudioMode of the next capture (CaptureMode; any value other than 0 and 1 is
  // WAV at 44.1 kHz). A capture already running keeps its mode. Logs "\nAudioMode:%d\n".
  void SetAudioMode(LONG audioMode);

  // The bit-rate index of the next MPEG capture, set by a host's settings rather than command 2
  // (nothing handed out). Logs "\nOutputBitrate:%d\n".
  void SetOutputBitrate(LONG bitrateIndex);

  // The intake of one buffer. Always S_OK; the buffer is never changed. It waits for the disk
  // only while the capture's queue is full. Converts and encodes inside an X87PrecisionScope
  // (platform/x87_precision.h): the stream does not depend on the calling thread's x87 control
  // word, and the caller finds its own again on return.
  HRESULT Transform(const MediaBufferView& buffer);

  // 1 while a capture runs, else 0.
  LONG captureFlag() const { return shared_.captureFlag.load(std::memory_order_acquire); }
  // The block shared with the host; the clock consumes videoTime and writes lastVideoTime.
  VideoClockBlock& videoClock() { return shared_.videoClock; }
  const VideoClockBlock& videoClock() const { return shared_.videoClock; }

  // Settings as the control channel last set them. Safe on any thread: a host's video thread
  // may ask while its control thread sets them.
  LONG audioMode() const { return audioMode_.load(std::memory_order_relaxed); }
  LONG outputBitrate() const { return outputBitrate_.load(std::memory_order_relaxed); }

  // Intake state, for tests and diagnostics: the streaming thread changes it without telling
  // anyone, so read it only while no buffer can be inside the intake (no capture running, or
  // the graph stopped).
  const ResamplerState& resampler() const { return resampler_; }
  const FrameAssembly& frameAssembly() const { return assembly_; }

  // The status of the running or the last capture (capture/capture_status.h): its state, its
  // file's path, what the file holds (what the writer has written so far), the system's error
  // of a failure. Any thread, any moment.
  const CaptureStatusBoard& status() const { return status_; }

 private:
  void StartCapture(char* path, std::int64_t* startTimeAddress);
  void StopCapture(BuffersInFlight inFlight);
  // Opens the file of a capture in `mode`, for MPEG the encoder first, at the current
  // OutputBitrate. False (logged, and on the status) when the capture cannot start. The caller
  // holds fileLock_.
  // One of `hostPath` (command 1's, rewritten in place) and `namedPath` (the graph's) is given.
  bool OpenCaptureFile(LONG mode, char* hostPath, const wchar_t* namedPath);
  // The intake takes buffers while either capture runs.
  bool capturing() const { return captureFlag() == 1 || graphCapturing(); }
  // Finishes the running capture's file; the caller holds fileLock_.
  void FinishCaptureFile();
  // Called by the resampler for each full frame of converted samples.
  void TakeFrame(const std::int16_t (&frame)[kChannels][kSamplesPerFrame]) override;
  // Called by the encoder for each Layer II frame.
  void TakeFrameBytes(const std::uint8_t* bytes, std::size_t count) override;

  DiagnosticLog& log_;
  CaptureClock& clock_;
  CaptureClockState& shared_;  // the clock's
  const StopSleeper sleep_;

  // Serialises the control calls. Taken before fileLock_ when both are held.
  std::mutex controlLock_;
  // Held by Transform while it takes a buffer into the capture (and hands its units to the
  // file's queue), and by the start and the stop while they open or finish the file. Never by
  // the capture's writer thread, nor by the status's readers: the board has its own lock.
  std::mutex fileLock_;

  // Written under controlLock_; read there and by the accessors on any thread.
  std::atomic<LONG> audioMode_{kCaptureMpeg};
  std::atomic<LONG> outputBitrate_{kDefaultBitrateIndex};
  // True while the graph's capture runs; written under controlLock_ and fileLock_.
  std::atomic<bool> graphCapture_{false};
  // The mode of the running capture, latched at its start: a command 3 during a capture only
  // affects the next one.
  LONG activeMode_ = kCaptureMpeg;
  std::int64_t* startTimeTarget_ = nullptr;
  char defaultPath_[kDefaultPathCapacity];

  ResamplerState resampler_;
  FrameAssembly assembly_;
  const std::uint32_t wavDataLimit_;
  CaptureStatusBoard status_;
  // Opened, fed and finished under fileLock_; its writer thread runs while a file is open.
  WriteBehindFile file_;
  // Lives as long as the front end; each MPEG capture starts it afresh (its histories too).
  MpaEncoder encoder_;
};

}  // namespace quillfen

#endif  // QUILLFEN_CAPTURE_CAPTURE_FRONT_END_H_
