#include "capture/capture_front_end.h"

#include <cstring>
#include <mutex>
#include <utility>

namespace quillfen {

CaptureFrontEnd::CaptureFrontEnd(DiagnosticLog& log, CaptureClock& clock, StopSleeper sleep,
                                 NamedBufferAllocator allocate)
    : log_(log),
      clock_(clock),
      shared_(clock.captureState()),
      sleep_(std::move(sleep)),
      wav_(log),
      encoder_(log, allocate) {
  std::memcpy(defaultPath_, kDefaultOutputPath, sizeof kDefaultOutputPath);
}

CaptureFrontEnd::~CaptureFrontEnd() {
  // The host is expected to stop a capture before it lets the filter go; when it does not, the
  // file is finished here rather than left with placeholder sizes or an unflushed stream.
  // No buffer can be in flight any more, so there is no wait.
  std::scoped_lock locks(controlLock_, fileLock_);
  if (captureFlag() == 1) {
    shared_.captureFlag.store(0, std::memory_order_release);
    FinishCaptureFile();
  }
}

std::uint32_t CaptureFrontEnd::wavDataBytes() const {
  std::lock_guard<std::mutex> file(fileLock_);
  return wav_.wavDataBytes();
}

bool CaptureFrontEnd::lastCaptureWriteFailed() const {
  std::lock_guard<std::mutex> file(fileLock_);
  return activeMode_ == kCaptureMpeg ? encoder_.state().writeFailureLogged : wav_.writeFailed();
}

bool CaptureFrontEnd::lastCaptureHitSizeLimit() const {
  std::lock_guard<std::mutex> file(fileLock_);
  return activeMode_ != kCaptureMpeg && wav_.sizeLimitReached();
}

void CaptureFrontEnd::FinishCaptureFile() {
  if (activeMode_ == kCaptureMpeg) {
    CloseMpegStream();
  } else {
    wav_.FinishWavCapture();
  }
}

}  // namespace quillfen
