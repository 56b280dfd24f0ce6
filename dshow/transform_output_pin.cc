/*
 * Answers the downstream side's questions about connection, types and buffers through the filter's
 * hooks, and sends quality messages back towards the source. The input pin has to be connected
 * first, because CheckConnect, CheckMediaType and GetMediaType refuse without it. Buffers do not
 * pass through these overrides; the filter calls the inherited delivery methods directly.
 */
#include "dshow/transform_output_pin.h"

#include "dshow/transform_filter.h"
#include "dshow/transform_input_pin.h"

CTransformOutputPin::CTransformOutputPin(const char* objectName, CTransformFilter* filter,
                                         HRESULT* phr, LPCWSTR pinName)
    : CBaseOutputPin(objectName, filter, filter->FilterLock(), phr, pinName), transform_(filter) {}

HRESULT CTransformOutputPin::CheckConnect(IPin* pin) {
  // Which types the output can have depends on the input's.
  CTransformInputPin* input = transform_->InputPin();
  if (input == nullptr || !input->IsConnected()) return E_UNEXPECTED;
  const HRESULT hr = CBaseOutputPin::CheckConnect(pin);
  if (FAILED(hr)) return hr;
  return transform_->CheckConnect(PINDIR_OUTPUT, pin);
}

HRESULT CTransformOutputPin::BreakConnect() {
  // As on the input pin, the hook runs before the base breaks the connection and its result is
  // ignored.
  transform_->BreakConnect(PINDIR_OUTPUT);
  return CBaseOutputPin::BreakConnect();
}

HRESULT CTransformOutputPin::CompleteConnect(IPin* receivePin) {
  // The allocator first, so that the filter's hook sees the connection complete.
  const HRESULT hr = CBaseOutputPin::CompleteConnect(receivePin);
  if (FAILED(hr)) return hr;
  return transform_->CompleteConnect(PINDIR_OUTPUT, receivePin);
}

HRESULT CTransformOutputPin::CheckMediaType(const CMediaType* type) {
  CTransformInputPin* input = transform_->InputPin();
  if (input == nullptr || !input->IsConnected()) return VFW_E_TYPE_NOT_ACCEPTED;
  // The input's current type is half of the question, so one output type may be accepted with one
  // input type and refused with another.
  return transform_->CheckTransform(&input->CurrentMediaType(), type);
}

HRESULT CTransformOutputPin::SetMediaType(const CMediaType* type) {
  // The base goes first, so the filter's hook does not hear of a type the base failed to set.
  const HRESULT hr = CBaseOutputPin::SetMediaType(type);
  if (FAILED(hr)) return hr;
  return transform_->SetMediaType(PINDIR_OUTPUT, type);
}

HRESULT CTransformOutputPin::GetMediaType(int position, CMediaType* type) {
  CTransformInputPin* input = transform_->InputPin();
  if (input == nullptr || !input->IsConnected()) return E_UNEXPECTED;
  return transform_->GetMediaType(position, type);
}

HRESULT CTransformOutputPin::DecideBufferSize(IMemAllocator* pAlloc,
                                              ALLOCATOR_PROPERTIES* pProp) {
  return transform_->DecideBufferSize(pAlloc, pProp);
}

HRESULT STDMETHODCALLTYPE CTransformOutputPin::Notify(IBaseFilter*, Quality q) {
  const HRESULT hr = transform_->AlterQuality(q);
  // Only S_FALSE means the filter left the message unhandled; S_OK or a failure ends it here and
  // is returned to the sender.
  if (hr != S_FALSE) return hr;
  CTransformInputPin* input = transform_->InputPin();
  if (input == nullptr) return VFW_E_NOT_FOUND;
  return input->PassNotify(q);
}
