// CTransInPlaceInputPin: the input pin of a CTransInPlaceFilter.
//
// Types: CheckMediaType is CheckInputType and, while the output pin is connected, the
// downstream pin's QueryAccept; EnumMediaTypes gives the downstream pin's types.
// Allocator: GetAllocator offers the output pin's allocator while the output pin has one, so
// upstream and downstream share it; NotifyAllocator passes the chosen allocator on to the
// downstream pin (unless the buffers are read-only and the filter modifies data) and, when
// accepted, the output pin uses it too. GetAllocatorRequirements are the downstream pin's.
#ifndef QUILLFEN_DSHOW_TRANS_IN_PLACE_INPUT_PIN_H_
#define QUILLFEN_DSHOW_TRANS_IN_PLACE_INPUT_PIN_H_

#include "dshow/transform_input_pin.h"
#include "platform/platform.h"

class CTransInPlaceFilter;

class CTransInPlaceInputPin : public CTransformInputPin {
 public:
  CTransInPlaceInputPin(const char* objectName, CTransInPlaceFilter* filter, HRESULT* phr,
                        LPCWSTR pinName);

  HRESULT STDMETHODCALLTYPE EnumMediaTypes(IEnumMediaTypes** ppEnum) override;
  HRESULT CheckMediaType(const CMediaType* type) override;
  HRESULT STDMETHODCALLTYPE GetAllocator(IMemAllocator** ppAllocator) override;
  HRESULT STDMETHODCALLTYPE NotifyAllocator(IMemAllocator* pAllocator, BOOL bReadOnly) override;
  HRESULT STDMETHODCALLTYPE GetAllocatorRequirements(ALLOCATOR_PROPERTIES* pProps) override;

 private:
  CTransInPlaceFilter* const inPlace_;
};

#endif  // QUILLFEN_DSHOW_TRANS_IN_PLACE_INPUT_PIN_H_
