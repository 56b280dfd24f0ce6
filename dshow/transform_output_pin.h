// CTransformOutputPin: the output pin of a CTransformFilter.
//
// Its types are the filter's GetMediaType and it accepts a type when the filter's
// CheckTransform takes the input connection's type to it; both need the input pin connected
// (VFW_E_NOT_CONNECTED / VFW_E_TYPE_NOT_ACCEPTED otherwise). DecideBufferSize is the filter's.
// A quality message from downstream (Notify) goes to the filter's AlterQuality; when that
// answers S_FALSE the input pin passes it on (its quality sink, else upstream).
#ifndef QUILLFEN_DSHOW_TRANSFORM_OUTPUT_PIN_H_
#define QUILLFEN_DSHOW_TRANSFORM_OUTPUT_PIN_H_

#include "dshow/base_output_pin.h"
#include "platform/platform.h"

class CTransformFilter;

class CTransformOutputPin : public CBaseOutputPin {
 public:
  CTransformOutputPin(const char* objectName, CTransformFilter* filter, HRESULT* phr,
                      LPCWSTR pinName);

  HRESULT CheckConnect(IPin* pin) override;
  HRESULT BreakConnect() override;
  HRESULT CompleteConnect(IPin* receivePin) override;
  HRESULT CheckMediaType(const CMediaType* type) override;
  HRESULT SetMediaType(const CMediaType* type) override;
  HRESULT GetMediaType(int position, CMediaType* type) override;
  HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp) override;

  HRESULT STDMETHODCALLTYPE Notify(IBaseFilter* pSelf, Quality q) override;

 protected:
  CTransformFilter* const transform_;
};

#endif  // QUILLFEN_DSHOW_TRANSFORM_OUTPUT_PIN_H_
