// The intake: Transform, on the streaming thread, for every buffer the filter receives.
#include <cstdint>
#include <mutex>

#include "capture/capture_front_end.h"
#include "common/log_time.h"
#include "platform/x87_precision.h"

namespace quillfen {

HRESULT CaptureFrontEnd::Transform(const MediaBufferView& buffer) {
  if (!buffer.hasTimes) {
    log_.Write("Frame: No Times\n");
    return S_OK;
  }
  log_.Printf("Frame: Start:%f End:%f \n", LogSeconds(buffer.start), LogSeconds(buffer.end));
  if (!capturing()) return S_OK;

  std::lock_guard<std::mutex> file(fileLock_);
  // A stop may have finished the file while this buffer waited for the lock.
  if (capturing()) {
    if (!IsCapturedPcmFormat(buffer.format)) {
      log_.Write("Non supported wave stream\n");
    } else {
      if (startTimeTarget_ != nullptr) {
        *startTimeTarget_ = buffer.start;
        startTimeTarget_ = nullptr;
      }
      const std::int32_t pairs = buffer.length > 0 ? buffer.length / kInputPairBytes : 0;
      if (!file_.accepting()) {
        // Writing has ended (a failed write, the size limit): the rest of the capture is
        // dropped until its stop.
      } else if (activeMode_ == kCaptureWav48) {
        file_.Append(buffer.data, static_cast<std::size_t>(pairs) * kInputPairBytes);
      } else {
        // The model's log and exp give the bits of the checked builds only at the x87 precision
        // of platform/x87_precision.h, and the streaming thread's is the capture program's.
        const X87PrecisionScope precision;
        ConvertPairs(resampler_, buffer.data, pairs, assembly_, *this);
      }
    }
  }
  return S_OK;
}

void CaptureFrontEnd::TakeFrame(const std::int16_t (&frame)[kChannels][kSamplesPerFrame]) {
  if (!file_.accepting()) return;  // nothing more reaches the file
  if (activeMode_ == kCaptureMpeg) {
    encoder_.EncodeFrame(frame);  // the Layer II frame comes back through TakeFrameBytes
    return;
  }
  std::uint8_t bytes[kSamplesPerFrame * kWavPairBytes];
  for (int i = 0; i < kSamplesPerFrame; ++i) {
    const auto left = static_cast<std::uint16_t>(frame[0][i]);
    const auto right = static_cast<std::uint16_t>(frame[1][i]);
    bytes[4 * i + 0] = static_cast<std::uint8_t>(left);
    bytes[4 * i + 1] = static_cast<std::uint8_t>(left >> 8);
    bytes[4 * i + 2] = static_cast<std::uint8_t>(right);
    bytes[4 * i + 3] = static_cast<std::uint8_t>(right >> 8);
  }
  file_.Append(bytes, sizeof bytes);
}

void CaptureFrontEnd::TakeFrameBytes(const std::uint8_t* bytes, std::size_t count) {
  file_.Append(bytes, count);
}

}  // namespace quillfen
