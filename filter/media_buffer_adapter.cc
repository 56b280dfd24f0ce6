/*
 * Builds the plain view of a received sample that the capture intake reads. MakeMediaBufferView
 * asks the sample for its times and bytes, then takes the format from the connection through
 * ReadPcmFormatFields. Whatever is absent stays as the view was constructed, and no error is
 * returned.
 */
#include "filter/media_buffer_adapter.h"

#include <cstddef>
#include <cstring>

namespace quillfen {

namespace {

// WAVEFORMATEX up to and including wBitsPerSample; cbSize is not read.
constexpr ULONG kCheckedFieldBytes = offsetof(WAVEFORMATEX, wBitsPerSample) + sizeof(WORD);

}  // namespace

PcmFormatFields ReadPcmFormatFields(const AM_MEDIA_TYPE& connection) {
  PcmFormatFields fields;
  if (connection.formattype != FORMAT_WaveFormatEx || connection.pbFormat == nullptr ||
      connection.cbFormat < kCheckedFieldBytes) {
    return fields;
  }
  // The block is byte-packed and may sit at any alignment.
  WAVEFORMATEX wave;
  // Copies 16 bytes, so a block without cbSize is enough; wave.cbSize stays unset and must not be
  // read.
  std::memcpy(&wave, connection.pbFormat, kCheckedFieldBytes);
  fields.wFormatTag = wave.wFormatTag;
  fields.nChannels = wave.nChannels;
  fields.nSamplesPerSec = wave.nSamplesPerSec;
  fields.nBlockAlign = wave.nBlockAlign;
  fields.wBitsPerSample = wave.wBitsPerSample;
  return fields;
}

MediaBufferView MakeMediaBufferView(IMediaSample& sample, const AM_MEDIA_TYPE& connection) {
  MediaBufferView view;
  REFERENCE_TIME start = 0;
  REFERENCE_TIME end = 0;
  view.hasTimes = sample.GetTime(&start, &end) != VFW_E_SAMPLE_TIME_NOT_SET;
  if (view.hasTimes) {
    view.start = start;
    view.end = end;
  }
  BYTE* data = nullptr;
  const long length = sample.GetActualDataLength();
  // Pointer and length are set together or not at all, so a zero length leaves the pointer unset
  // too.
  if (SUCCEEDED(sample.GetPointer(&data)) && data != nullptr && length > 0) {
    view.data = data;
    view.length = static_cast<LONG>(length);
  }
  view.format = ReadPcmFormatFields(connection);
  return view;
}

}  // namespace quillfen
