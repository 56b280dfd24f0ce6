// MediaBufferView: what the capture intake needs of one media buffer and of the input
// connection. The filter fills it from IMediaSample and the input pin's media type; tests and
// hosts build it directly.
#ifndef QUILLFEN_CAPTURE_MEDIA_BUFFER_VIEW_H_
#define QUILLFEN_CAPTURE_MEDIA_BUFFER_VIEW_H_

#include "platform/platform.h"

namespace quillfen {

// The five fields of the connection's WAVEFORMATEX that the intake checks.
struct PcmFormatFields {
  WORD wFormatTag = 0;
  WORD nChannels = 0;
  DWORD nSamplesPerSec = 0;
  WORD nBlockAlign = 0;
  WORD wBitsPerSample = 0;
};

// The one connection format that is captured: PCM (WAVE_FORMAT_PCM, 1), 2 channels,
// 48000 Hz, 4-byte blocks, 16 bits per sample. nAvgBytesPerSec, cbSize, the major type and
// the subtype are not looked at.
inline constexpr PcmFormatFields kCapturedPcmFormat{1, 2, 48000, 4, 16};

// Bytes of one input pair of that format: the left sample, then the right, each signed 16-bit
// little-endian.
inline constexpr int kInputPairBytes = kCapturedPcmFormat.nBlockAlign;

inline bool IsCapturedPcmFormat(const PcmFormatFields& f) {
  const PcmFormatFields& c = kCapturedPcmFormat;
  return f.wFormatTag == c.wFormatTag && f.nChannels == c.nChannels &&
         f.nSamplesPerSec == c.nSamplesPerSec && f.nBlockAlign == c.nBlockAlign &&
         f.wBitsPerSample == c.wBitsPerSample;
}

struct MediaBufferView {
  // False when the sample answered VFW_E_SAMPLE_TIME_NOT_SET; any other answer counts as
  // times present.
  bool hasTimes = false;
  REFERENCE_TIME start = 0;  // 100-ns units
  REFERENCE_TIME end = 0;
  const BYTE* data = nullptr;  // the sample's bytes, `length` of them
  LONG length = 0;
  PcmFormatFields format;  // of the input pin's current connection
};

}  // namespace quillfen

#endif  // QUILLFEN_CAPTURE_MEDIA_BUFFER_VIEW_H_
