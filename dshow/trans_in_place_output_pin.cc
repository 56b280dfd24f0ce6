/*
 * Mirrors the input pin: types come from the upstream peer, and the allocator of the input
 * connection is offered downstream first. CheckMediaType and DecideAllocator take the input side
 * into account only while it is connected, so the two sides may connect in either order.
 */
#include "dshow/trans_in_place_output_pin.h"

#include "dshow/trans_in_place_filter.h"
#include "dshow/trans_in_place_input_pin.h"

CTransInPlaceOutputPin::CTransInPlaceOutputPin(const char* objectName,
                                               CTransInPlaceFilter* filter, HRESULT* phr,
                                               LPCWSTR pinName)
    : CTransformOutputPin(objectName, filter, phr, pinName), inPlace_(filter) {}

HRESULT CTransInPlaceOutputPin::CheckConnect(IPin* pin) {
  // Names CBaseOutputPin directly, passing over CTransformOutputPin, and then asks the filter
  // itself.
  const HRESULT hr = CBaseOutputPin::CheckConnect(pin);
  if (FAILED(hr)) return hr;
  return inPlace_->CheckConnect(PINDIR_OUTPUT, pin);
}

HRESULT STDMETHODCALLTYPE CTransInPlaceOutputPin::EnumMediaTypes(IEnumMediaTypes** ppEnum) {
  if (ppEnum == nullptr) return E_POINTER;
  *ppEnum = nullptr;
  CTransInPlaceInputPin* input = inPlace_->InPlaceInputPin();
  if (input == nullptr || !input->IsConnected()) return VFW_E_NOT_CONNECTED;
  return input->GetConnected()->EnumMediaTypes(ppEnum);
}

HRESULT CTransInPlaceOutputPin::CheckMediaType(const CMediaType* type) {
  HRESULT hr = inPlace_->CheckInputType(type);
  if (hr != S_OK) return hr;
  CTransInPlaceInputPin* input = inPlace_->InPlaceInputPin();
  if (input != nullptr && input->IsConnected()) {
    hr = inPlace_->CheckTransform(&input->CurrentMediaType(), type);
    if (hr != S_OK) return hr;
    if (input->GetConnected()->QueryAccept(type) != S_OK) return VFW_E_TYPE_NOT_ACCEPTED;
  }
  return S_OK;
}

HRESULT CTransInPlaceOutputPin::DecideAllocator(IMemInputPin* pPin, IMemAllocator** ppAlloc) {
  *ppAlloc = nullptr;
  CTransInPlaceInputPin* input = inPlace_->InPlaceInputPin();
  IMemAllocator* upstream = input != nullptr && input->IsConnected() ? input->Allocator() : nullptr;
  // The order matters: input is dereferenced only once upstream is known to be non-null, and
  // downstream is notified last, when the allocator is already known to suit this filter.
  if (upstream != nullptr && !(input->IsReadOnly() && inPlace_->ModifiesData()) &&
      pPin->NotifyAllocator(upstream, input->IsReadOnly() ? TRUE : FALSE) == S_OK) {
    *ppAlloc = upstream;
    // The caller receives a reference of its own, apart from the input pin's.
    upstream->AddRef();
    return S_OK;
  }
  return CTransformOutputPin::DecideAllocator(pPin, ppAlloc);
}
