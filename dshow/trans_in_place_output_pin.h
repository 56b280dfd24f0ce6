// CTransInPlaceOutputPin: the output pin of a CTransInPlaceFilter.
//
// Types: CheckMediaType is CheckInputType and, while the input pin is connected, the upstream
// pin's QueryAccept; EnumMediaTypes gives the upstream pin's types. Allocator: DecideAllocator
// first offers the input connection's allocator to the downstream pin (unless its buffers are
// read-only and the filter modifies data); when refused, or with the input unconnected, it
// decides as CBaseOutputPin does (downstream allocator, else its own).
#ifndef QUILLFEN_DSHOW_TRANS_IN_PLACE_OUTPUT_PIN_H_
#define QUILLFEN_DSHOW_TRANS_IN_PLACE_OUTPUT_PIN_H_

#include "dshow/transform_output_pin.h"
#include "platform/platform.h"

class CTransInPlaceFilter;

class CTransInPlaceOutputPin : public CTransformOutputPin {
 public:
  CTransInPlaceOutputPin(const char* objectName, CTransInPlaceFilter* filter, HRESULT* phr,
                         LPCWSTR pinName);

  // Unlike a copying transform's, the output may connect before the input.
  HRESULT CheckConnect(IPin* pin) override;
  HRESULT STDMETHODCALLTYPE EnumMediaTypes(IEnumMediaTypes** ppEnum) override;
  HRESULT CheckMediaType(const CMediaType* type) override;
  HRESULT DecideAllocator(IMemInputPin* pPin, IMemAllocator** ppAlloc) override;

  // Switches the output side to `allocator` (the input connection's, accepted downstream).
  void UseAllocator(IMemAllocator* allocator) { SetAllocator(allocator); }

 private:
  CTransInPlaceFilter* const inPlace_;
};

#endif  // QUILLFEN_DSHOW_TRANS_IN_PLACE_OUTPUT_PIN_H_
