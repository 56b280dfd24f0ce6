// The control calls: start or stop, bit rate, AudioMode.
#include <mutex>

#include "capture/capture_front_end.h"

namespace quillfen {

void CaptureFrontEnd::StartOrStop(char* path, std::int64_t* startTimeOut,
                                  BuffersInFlight inFlight) {
  std::lock_guard<std::mutex> control(controlLock_);
  if (graphCapturing()) {
    // The graph's capture belongs to the graph's run: neither started nor stopped from here.
    log_.Write("\n## Capture of the graph's file running: command ignored \n\n");
    return;
  }
  if (captureFlag() != 1) {
    StartCapture(path, startTimeOut);
  } else {
    StopCapture(inFlight);
  }
}

void CaptureFrontEnd::SetBitrate(LONG bitrateIndex, void** videoClockOut) {
  std::lock_guard<std::mutex> control(controlLock_);
  outputBitrate_.store(bitrateIndex, std::memory_order_relaxed);
  // A host that passes no variable still gets its bit rate set; nothing is written.
  if (videoClockOut != nullptr) *videoClockOut = &shared_.videoClock;
  log_.Printf("\nPass VideoClock:%p OutputBitrate:%d\n", static_cast<void*>(&shared_.videoClock),
              static_cast<int>(bitrateIndex));
}

void CaptureFrontEnd::SetAudioMode(LONG audioMode) {
  std::lock_guard<std::mutex> control(controlLock_);
  audioMode_.store(audioMode, std::memory_order_relaxed);
  log_.Printf("\nAudioMode:%d\n", static_cast<int>(audioMode));
}

void CaptureFrontEnd::SetOutputBitrate(LONG bitrateIndex) {
  std::lock_guard<std::mutex> control(controlLock_);
  outputBitrate_.store(bitrateIndex, std::memory_order_relaxed);
  log_.Printf("\nOutputBitrate:%d\n", static_cast<int>(bitrateIndex));
}

CaptureFrontEnd::GraphStart CaptureFrontEnd::StartGraphCapture(const wchar_t* path) {
  std::lock_guard<std::mutex> control(controlLock_);
  if (capturing()) return GraphStart::kBusy;  // the running capture goes on as it is
  log_.Write("\n## Start capturing \n\n");
  std::lock_guard<std::mutex> file(fileLock_);
  const LONG mode = audioMode();
  status_.SetOrigin(CaptureOrigin::kGraph);
  if (!OpenCaptureFile(mode, nullptr, path)) return GraphStart::kCreateFailed;
  ResetResampler(resampler_);
  ResetFrameAssembly(assembly_);
  activeMode_ = mode;
  startTimeTarget_ = nullptr;
  graphCapture_.store(true, std::memory_order_release);
  return GraphStart::kStarted;
}

void CaptureFrontEnd::StopGraphCapture() {
  std::lock_guard<std::mutex> control(controlLock_);
  if (!graphCapturing()) return;
  {
    std::lock_guard<std::mutex> file(fileLock_);
    graphCapture_.store(false, std::memory_order_release);
    FinishCaptureFile();
  }
  log_.Write("\n## Stop capturing \n\n");
}

void CaptureFrontEnd::StartCapture(char* path, std::int64_t* startTimeAddress) {
  log_.Write("\n## Start capturing \n\n");
  if (path == nullptr) path = defaultPath_;
  {
    // No buffer is in the capture while the flag is down; the lock keeps it so for certain.
    std::lock_guard<std::mutex> file(fileLock_);
    const LONG mode = audioMode();
    status_.SetOrigin(CaptureOrigin::kControlChannel);
    // A failure is logged and on the status; the capture stays Idle.
    if (!OpenCaptureFile(mode, path, nullptr)) return;
    ResetResampler(resampler_);
    ResetFrameAssembly(assembly_);
    activeMode_ = mode;
    startTimeTarget_ = startTimeAddress;
  }
  clock_.BeginCapture();
}

void CaptureFrontEnd::StopCapture(BuffersInFlight inFlight) {
  // A buffer that takes the file lock after this rereads the flag and writes nothing.
  shared_.captureFlag.store(0, std::memory_order_release);
  if (inFlight == BuffersInFlight::kPossible) sleep_(kStopGraceMilliseconds);
  {
    std::lock_guard<std::mutex> file(fileLock_);
    FinishCaptureFile();
  }
  log_.Write("\n## Stop capturing \n\n");
}

}  // namespace quillfen
