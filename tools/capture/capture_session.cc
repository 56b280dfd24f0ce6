#include "tools/capture/capture_session.h"

#include <vector>

#include "capture/capture_front_end.h"
#include "capture/standalone_capture_clock.h"
#include "platform/platform.h"

namespace quillfen {

CaptureOutcome RunCaptureSession(const CaptureSettings& settings, PcmReader& source,
                                 DiagnosticLog& log) {
  CaptureOutcome outcome;
  // This host has no reference clock; the capture start moves this one's time as it would.
  StandaloneCaptureClock clock;
  {
    CaptureFrontEnd frontEnd(log, clock);
    frontEnd.SetAudioMode(static_cast<LONG>(settings.audioMode));
    frontEnd.SetBitrate(static_cast<LONG>(settings.bitrateIndex), nullptr);

    std::vector<char> path(settings.path.begin(), settings.path.end());
    path.push_back('\0');
    std::int64_t startTime = -1;
    frontEnd.StartOrStop(path.data(), &startTime);
    outcome.writtenPath = path.data();
    outcome.started = frontEnd.captureFlag() == 1;

    if (outcome.started) {
      const PcmFormatFields format = kCapturedPcmFormat;
      std::vector<std::uint8_t> buffer(settings.bufferPairs * kPairBytes);
      while (true) {
        if (settings.interrupted != nullptr && *settings.interrupted != 0) {
          outcome.interrupted = true;
          break;
        }
        const std::size_t bytes = source.Read(buffer.data(), buffer.size());
        if (bytes == 0) break;
        const std::uint64_t pairs = bytes / kPairBytes;
        MediaBufferView view;
        view.hasTimes = true;
        view.start = PairsToReferenceTime(outcome.pairs);
        view.end = PairsToReferenceTime(outcome.pairs + pairs);
        view.data = buffer.data();
        view.length = static_cast<LONG>(bytes);
        view.format = format;
        frontEnd.Transform(view);
        outcome.pairs += pairs;
      }
      if (settings.interrupted != nullptr && *settings.interrupted != 0) outcome.interrupted = true;
      frontEnd.StartOrStop(nullptr, nullptr);  // the stop
      outcome.writeFailed = frontEnd.lastCaptureWriteFailed();
      outcome.sizeLimitReached = frontEnd.lastCaptureHitSizeLimit();
      outcome.firstStartTime = startTime;
    }
  }
  return outcome;
}

}  // namespace quillfen
