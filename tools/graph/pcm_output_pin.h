// PcmOutputPin: the output pin of a host-side source that sends one media type. It offers that
// type alone, accepts no other, and asks the allocator for at least the source's buffer count
// and buffer size, refusing an allocator whose buffers are smaller. The sources derive their
// pins from it and add what they do when the graph starts and stops.
#ifndef QUILLFEN_TOOLS_GRAPH_PCM_OUTPUT_PIN_H_
#define QUILLFEN_TOOLS_GRAPH_PCM_OUTPUT_PIN_H_

#include "dshow/base_output_pin.h"
#include "dshow/media_type.h"
#include "platform/platform.h"

namespace quillfen {

class PcmOutputPin : public CBaseOutputPin {
 public:
  // `type` belongs to the filter and outlives the pin; `bufferBytes` and `bufferCount` are at
  // least 1.
  PcmOutputPin(const char* objectName, CBaseFilter* filter, CCritSec* lock, HRESULT* phr,
               const CMediaType& type, long bufferBytes, long bufferCount)
      : CBaseOutputPin(objectName, filter, lock, phr, L"Output"),
        type_(type),
        bufferBytes_(bufferBytes),
        bufferCount_(bufferCount) {}

  HRESULT CheckMediaType(const CMediaType* type) override;
  HRESULT GetMediaType(int position, CMediaType* type) override;
  HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp) override;

 private:
  const CMediaType& type_;
  const long bufferBytes_;
  const long bufferCount_;
};

}  // namespace quillfen

#endif  // QUILLFEN_TOOLS_GRAPH_PCM_OUTPUT_PIN_H_
