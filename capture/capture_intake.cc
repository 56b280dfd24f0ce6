// The intake: Transform, on the streaming thread, for every buffer the filter receives.
#include <cstdint>
#include <mutex>

#include "capture/capture_front_end.h"
#include "common/log_time.h"

namespace quillfen {

HRESULT CaptureFrontEnd::Transform(const MediaBufferView& buffer) {
  if (!buffer.hasTimes) {
    log_.Write("Frame: No Times\n");
    return S_OK;
  }
  log_.Printf("Frame: Start:%f End:%f \n", LogSeconds(buffer.start), LogSeconds(buffer.end));
  if (captureFlag() != 1) return S_OK;

  std::lock_guard<std::mutex> file(fileLock_);
  // A stop may have finished the file while this buffer waited for the lock.
  if (captureFlag() == 1) {
    if (!IsCapturedPcmFormat(buffer.format)) {
      log_.Write("Non supported wave stream\n");
    } else {
      if (startTimeTarget_ != nullptr) {
        *startTimeTarget_ = buffer.start;
        startTimeTarget_ = nullptr;
      }
      const std::int32_t pairs = buffer.length > 0 ? buffer.length / kInputPairBytes : 0;
      if (activeMode_ == kCaptureWav48) {
        wav_.Append(buffer.data, static_cast<std::uint32_t>(pairs) * kInputPairBytes);
      } else {
        ConvertPairs(resampler_, buffer.data, pairs, assembly_, *this);
      }
    }
  }
  return S_OK;
}

void CaptureFrontEnd::TakeFrame(const std::int16_t (&frame)[2][kSamplesPerFrame]) {
  if (activeMode_ == kCaptureMpeg) {
    EncodeMpegFrame(frame);
    return;
  }
  std::uint8_t bytes[kSamplesPerFrame * kInputPairBytes];
  for (int i = 0; i < kSamplesPerFrame; ++i) {
    const auto left = static_cast<std::uint16_t>(frame[0][i]);
    const auto right = static_cast<std::uint16_t>(frame[1][i]);
    bytes[4 * i + 0] = static_cast<std::uint8_t>(left);
    bytes[4 * i + 1] = static_cast<std::uint8_t>(left >> 8);
    bytes[4 * i + 2] = static_cast<std::uint8_t>(right);
    bytes[4 * i + 3] = static_cast<std::uint8_t>(right >> 8);
  }
  wav_.Append(bytes, sizeof bytes);
}

}  // namespace quillfen
