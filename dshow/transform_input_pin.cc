/*
 * Takes the upstream filter's calls, applies the base pin's handling and passes them on to the
 * filter. Receive and EndOfStream take the receive lock and test the streaming state first, while
 * the flush calls stay outside that lock. The filter's transform and delivery run on the upstream
 * thread, inside this pin's Receive.
 */
#include "dshow/transform_input_pin.h"

#include "dshow/transform_filter.h"
#include "dshow/transform_output_pin.h"

CTransformInputPin::CTransformInputPin(const char* objectName, CTransformFilter* filter,
                                       HRESULT* phr, LPCWSTR pinName)
    : CBaseInputPin(objectName, filter, filter->FilterLock(), phr, pinName), transform_(filter) {}

HRESULT CTransformInputPin::CheckConnect(IPin* pin) {
  const HRESULT hr = CBaseInputPin::CheckConnect(pin);
  if (FAILED(hr)) return hr;
  return transform_->CheckConnect(PINDIR_INPUT, pin);
}

HRESULT CTransformInputPin::BreakConnect() {
  // The hook runs before the base pin breaks the connection, and its result is ignored, so it
  // cannot prevent the disconnect.
  transform_->BreakConnect(PINDIR_INPUT);
  return CBaseInputPin::BreakConnect();
}

HRESULT CTransformInputPin::CompleteConnect(IPin* receivePin) {
  // Here the hook comes before the base, so its failure refuses the connection before the base
  // completes it; the output pin uses the opposite order.
  const HRESULT hr = transform_->CompleteConnect(PINDIR_INPUT, receivePin);
  if (FAILED(hr)) return hr;
  return CBaseInputPin::CompleteConnect(receivePin);
}

HRESULT CTransformInputPin::CheckMediaType(const CMediaType* type) {
  return transform_->CheckInputType(type);
}

HRESULT CTransformInputPin::SetMediaType(const CMediaType* type) {
  const HRESULT hr = CBaseInputPin::SetMediaType(type);
  if (FAILED(hr)) return hr;
  return transform_->SetMediaType(PINDIR_INPUT, type);
}

HRESULT CTransformInputPin::CheckStreaming() {
  CTransformOutputPin* output = transform_->OutputPin();
  if (output == nullptr || !output->IsConnected()) return VFW_E_NOT_CONNECTED;
  return CBaseInputPin::CheckStreaming();
}

HRESULT STDMETHODCALLTYPE CTransformInputPin::Receive(IMediaSample* pSample) {
  CAutoLock lock(transform_->ReceiveLock());
  // Declared after the lock and so destroyed before it: the thread mark is restored while the
  // receive lock is still held.
  CTransformFilter::ReceiveScope receiving(*transform_);
  HRESULT hr = CBaseInputPin::Receive(pSample);
  if (hr == VFW_E_INVALIDMEDIATYPE) {
    // The upstream filter changed to a type we cannot take: nothing after it can be handled.
    transform_->AbortStream(hr);
    return hr;
  }
  // A success code such as S_FALSE also stops here, so the filter sees only samples the base
  // accepted with S_OK.
  if (hr != S_OK) return hr;
  return transform_->Receive(pSample);
}

HRESULT STDMETHODCALLTYPE CTransformInputPin::EndOfStream() {
  // Waiting for the lock keeps the end of stream behind a buffer that is still being transformed
  // or delivered.
  CAutoLock lock(transform_->ReceiveLock());
  const HRESULT hr = CheckStreaming();
  if (hr != S_OK) return hr;
  return transform_->EndOfStream();
}

HRESULT STDMETHODCALLTYPE CTransformInputPin::BeginFlush() {
  // Neither lock is taken: the flush must reach a Receive that is blocked downstream, and it
  // goes downstream itself.
  if (!IsConnected() || transform_->OutputPin() == nullptr ||
      !transform_->OutputPin()->IsConnected()) {
    return VFW_E_NOT_CONNECTED;
  }
  // This pin starts flushing before downstream does, so new samples are already refused while the
  // flush travels on.
  const HRESULT hr = CBaseInputPin::BeginFlush();
  if (FAILED(hr)) return hr;
  return transform_->BeginFlush();
}

HRESULT STDMETHODCALLTYPE CTransformInputPin::EndFlush() {
  if (!IsConnected() || transform_->OutputPin() == nullptr ||
      !transform_->OutputPin()->IsConnected()) {
    return VFW_E_NOT_CONNECTED;
  }
  // The reverse of BeginFlush: downstream leaves the flush before this pin accepts samples again.
  const HRESULT hr = transform_->EndFlush();
  if (FAILED(hr)) return hr;
  return CBaseInputPin::EndFlush();
}

HRESULT STDMETHODCALLTYPE CTransformInputPin::NewSegment(REFERENCE_TIME tStart,
                                                         REFERENCE_TIME tStop, double dRate) {
  CBaseInputPin::NewSegment(tStart, tStop, dRate);
  return transform_->NewSegment(tStart, tStop, dRate);
}
