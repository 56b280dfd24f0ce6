#include "capture/capture_front_end.h"

#include <cstring>
#include <mutex>
#include <string>
#include <utility>

#include "capture/output_file_system.h"

namespace quillfen {

CaptureFrontEnd::CaptureFrontEnd(DiagnosticLog& log, CaptureClock& clock, StopSleeper sleep,
                                 NamedBufferAllocator allocate, std::uint32_t wavDataLimit,
                                 WriteBehindConfig writeBehind)
    : log_(log),
      clock_(clock),
      shared_(clock.captureState()),
      sleep_(std::move(sleep)),
      wavDataLimit_(wavDataLimit),
      file_(log, status_, std::move(writeBehind), allocate),
      encoder_(log, allocate) {
  std::memcpy(defaultPath_, kDefaultOutputPath, sizeof kDefaultOutputPath);
}

CaptureFrontEnd::~CaptureFrontEnd() {
  // The host is expected to stop a capture before it lets the filter go; when it does not, the
  // file is finished here rather than left with placeholder sizes or an unflushed stream, once
  // the writer has written everything queued. No buffer can be in flight any more, so there is
  // no wait for one.
  std::scoped_lock locks(controlLock_, fileLock_);
  if (capturing()) {
    shared_.captureFlag.store(0, std::memory_order_release);
    graphCapture_.store(false, std::memory_order_release);
    FinishCaptureFile();
  }
}

bool CaptureFrontEnd::OpenCaptureFile(LONG mode, char* hostPath, const wchar_t* namedPath) {
  const auto open = [&](const CaptureFileFormat& format) {
    return hostPath != nullptr ? file_.Open(hostPath, format) : file_.OpenNamed(namedPath, format);
  };
  if (mode != kCaptureMpeg) return open(WavCaptureFormat(mode, wavDataLimit_));
  const auto bitrateIndex = static_cast<std::int32_t>(outputBitrate());
  const CaptureFileFormat format = MpegCaptureFormat(bitrateIndex);
  // The encoder first: it refuses an index outside 1 to 14 (such frames would have no size a
  // decoder could use), or goes without its buffers, before any file is made; it logs which.
  if (encoder_.OpenEncoder(bitrateIndex, *this) != 0) {
    std::string spelled;
    const char* statusPath = hostPath;
    if (statusPath == nullptr && SpellFileName(namedPath, &spelled)) statusPath = spelled.c_str();
    status_.CreateFailed(statusPath, format.mode, 0);
    return false;
  }
  if (!open(format)) {
    encoder_.CloseEncoder();
    return false;
  }
  return true;
}

void CaptureFrontEnd::FinishCaptureFile() {
  // Every frame the encoder finished is queued already, and the sink writes the queue out
  // before it finishes the file; the samples of a frame still being assembled are dropped.
  if (activeMode_ == kCaptureMpeg) encoder_.CloseEncoder();
  file_.Finish();
}

}  // namespace quillfen
