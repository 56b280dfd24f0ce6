// The filter's view of one received buffer: IMediaSample and the input connection's media type,
// turned into the MediaBufferView that the capture intake reads.
#ifndef QUILLFEN_FILTER_MEDIA_BUFFER_ADAPTER_H_
#define QUILLFEN_FILTER_MEDIA_BUFFER_ADAPTER_H_

#include "capture/media_buffer_view.h"
#include "platform/platform.h"

namespace quillfen {

// The five checked fields of a connection type's WAVEFORMATEX. A type whose format type is not
// FORMAT_WaveFormatEx, or whose block is too short to hold the fields, gives all zeros, a
// format the intake never captures (the pins refuse such connections, so this only guards a
// type that reached the pin some other way).
PcmFormatFields ReadPcmFormatFields(const AM_MEDIA_TYPE& connection);

// Fills a view of `sample` as received on a pin connected with `connection`.
//   times: GetTime answering VFW_E_SAMPLE_TIME_NOT_SET means none; every other answer (S_OK,
//          VFW_S_NO_STOP_TIME with the sample's own end time) counts as times present, read
//          into start and end (0 where the sample wrote nothing).
//   data:  GetPointer's buffer, and GetActualDataLength bytes of it. A sample that gives no
//          pointer, or a negative length, is seen as holding no bytes.
// The view borrows the sample's memory: it is valid while the caller holds the sample.
MediaBufferView MakeMediaBufferView(IMediaSample& sample, const AM_MEDIA_TYPE& connection);

}  // namespace quillfen

#endif  // QUILLFEN_FILTER_MEDIA_BUFFER_ADAPTER_H_
