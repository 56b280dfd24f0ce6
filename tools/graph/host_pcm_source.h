// HostPcmSource: a push source whose buffers come from the host's own thread.
//
// One output pin, "Output", that offers exactly one media type (the one it was made with) and
// accepts only that type. The host reads its input at its own pace (a file, a pipe, a live
// recording) and hands each piece to Deliver, which copies it into a buffer of the connection's
// allocator, stamps it with the given times and delivers it downstream on the calling thread;
// the call returns when the downstream filters have taken the buffer. EndOfStream tells them
// that nothing follows. Both work while the filter is paused or running; the graph's Stop
// decommits the allocator, so a Deliver that waits for a free buffer then fails. The host must
// not call Deliver and change the graph's state from two threads at once.
#ifndef QUILLFEN_TOOLS_GRAPH_HOST_PCM_SOURCE_H_
#define QUILLFEN_TOOLS_GRAPH_HOST_PCM_SOURCE_H_

#include "dshow/base_filter.h"
#include "dshow/base_output_pin.h"
#include "dshow/crit_sec.h"
#include "dshow/media_type.h"
#include "platform/platform.h"

namespace quillfen {

class HostPcmSource final : public CBaseFilter {
 public:
  // A new source with one reference (held by the caller), or null with *phr set. `type` is
  // the one type offered; `maxBufferBytes` (>= 1) the longest piece Deliver takes;
  // `bufferCount` (>= 1) the buffers the source asks of the allocator.
  static HostPcmSource* Create(const CMediaType& type, long maxBufferBytes, long bufferCount,
                               HRESULT* phr);
  ~HostPcmSource() override;

  int GetPinCount() override { return 1; }
  CBasePin* GetPin(int n) override;
  IPin* OutputPin();

  // Delivers `length` bytes (1 to maxBufferBytes) with the media times [start, stop), as a
  // sync point. The answer of the downstream pin's Receive; E_INVALIDARG for a bad length,
  // VFW_E_NOT_CONNECTED, VFW_E_NOT_COMMITTED while stopped, or the allocator's failure.
  HRESULT Deliver(const BYTE* data, long length, REFERENCE_TIME start, REFERENCE_TIME stop);
  // End of stream downstream; VFW_E_NOT_CONNECTED when unconnected.
  HRESULT EndOfStream();

 private:
  class Pin;
  HostPcmSource(const CMediaType& type, long maxBufferBytes, long bufferCount, HRESULT* phr);

  CCritSec lock_;
  CMediaType type_;
  long maxBufferBytes_;
  long bufferCount_;
  Pin* pin_ = nullptr;
  bool first_ = true;  // the next buffer is the first since the source was paused
};

}  // namespace quillfen

#endif  // QUILLFEN_TOOLS_GRAPH_HOST_PCM_SOURCE_H_
