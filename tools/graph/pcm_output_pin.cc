/*
 * Holds its pin to one media type in both directions, offering and accepting, and settles the
 * buffer sizes with the allocator during connection.
 */
#include "tools/graph/pcm_output_pin.h"

#include <algorithm>

namespace quillfen {

HRESULT PcmOutputPin::CheckMediaType(const CMediaType* type) {
  return *type == type_ ? S_OK : S_FALSE;
}

HRESULT PcmOutputPin::GetMediaType(int position, CMediaType* type) {
  if (position < 0) return E_INVALIDARG;
  if (position > 0) return VFW_S_NO_MORE_ITEMS;
  *type = type_;
  return type->IsValid() ? S_OK : E_OUTOFMEMORY;
}

HRESULT PcmOutputPin::DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp) {
  ALLOCATOR_PROPERTIES request = *pProp;
  request.cBuffers = std::max(request.cBuffers, bufferCount_);
  request.cbBuffer = std::max(request.cbBuffer, bufferBytes_);
  request.cbAlign = std::max(request.cbAlign, 1L);
  request.cbPrefix = std::max(request.cbPrefix, 0L);
  ALLOCATOR_PROPERTIES actual{0, 0, 0, 0};
  const HRESULT hr = pAlloc->SetProperties(&request, &actual);
  if (FAILED(hr)) return hr;
  // SetProperties can succeed and still grant less than was asked; with 4096 wanted and 2048
  // granted, the connection is refused here.
  return actual.cbBuffer >= bufferBytes_ ? S_OK : E_FAIL;
}

}  // namespace quillfen
