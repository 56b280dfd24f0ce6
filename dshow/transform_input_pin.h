// CTransformInputPin: the input pin of a CTransformFilter; hands its decisions and buffers to
// the filter.
//
// CheckMediaType is the filter's CheckInputType; CheckConnect, BreakConnect, CompleteConnect
// and SetMediaType also go to the filter's hooks (direction PINDIR_INPUT) after the pin's own.
// CheckStreaming adds VFW_E_NOT_CONNECTED while the filter's output pin is unconnected. Receive
// runs inside the filter's receive lock: the checks of CBaseInputPin, then the filter's
// Receive. EndOfStream, BeginFlush, EndFlush and NewSegment pass to the filter.
#ifndef QUILLFEN_DSHOW_TRANSFORM_INPUT_PIN_H_
#define QUILLFEN_DSHOW_TRANSFORM_INPUT_PIN_H_

#include "dshow/base_input_pin.h"
#include "platform/platform.h"

class CTransformFilter;

class CTransformInputPin : public CBaseInputPin {
 public:
  CTransformInputPin(const char* objectName, CTransformFilter* filter, HRESULT* phr,
                     LPCWSTR pinName);

  HRESULT CheckConnect(IPin* pin) override;
  HRESULT BreakConnect() override;
  HRESULT CompleteConnect(IPin* receivePin) override;
  HRESULT CheckMediaType(const CMediaType* type) override;
  HRESULT SetMediaType(const CMediaType* type) override;
  HRESULT CheckStreaming() override;

  HRESULT STDMETHODCALLTYPE Receive(IMediaSample* pSample) override;
  HRESULT STDMETHODCALLTYPE EndOfStream() override;
  HRESULT STDMETHODCALLTYPE BeginFlush() override;
  HRESULT STDMETHODCALLTYPE EndFlush() override;
  HRESULT STDMETHODCALLTYPE NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop,
                                       double dRate) override;

 protected:
  CTransformFilter* const transform_;
};

#endif  // QUILLFEN_DSHOW_TRANSFORM_INPUT_PIN_H_
