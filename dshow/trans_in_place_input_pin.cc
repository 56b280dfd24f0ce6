/*
 * Makes the input pin answer upstream with what the output side allows. Types and allocator
 * requirements come from the downstream pin, and asking for them fails while there is none. The
 * allocator travels both ways: GetAllocator proposes the output side's, and NotifyAllocator, once
 * upstream has chosen, tries to move the output side to that choice. If the output is not
 * connected yet, its own DecideAllocator attempts the match later.
 */
#include "dshow/trans_in_place_input_pin.h"

#include "dshow/trans_in_place_filter.h"
#include "dshow/trans_in_place_output_pin.h"

CTransInPlaceInputPin::CTransInPlaceInputPin(const char* objectName, CTransInPlaceFilter* filter,
                                             HRESULT* phr, LPCWSTR pinName)
    : CTransformInputPin(objectName, filter, phr, pinName), inPlace_(filter) {}

HRESULT STDMETHODCALLTYPE CTransInPlaceInputPin::EnumMediaTypes(IEnumMediaTypes** ppEnum) {
  if (ppEnum == nullptr) return E_POINTER;
  *ppEnum = nullptr;
  CTransInPlaceOutputPin* output = inPlace_->InPlaceOutputPin();
  if (output == nullptr || !output->IsConnected()) return VFW_E_NOT_CONNECTED;
  return output->GetConnected()->EnumMediaTypes(ppEnum);
}

HRESULT CTransInPlaceInputPin::CheckMediaType(const CMediaType* type) {
  const HRESULT hr = inPlace_->CheckInputType(type);
  // Compared with S_OK rather than tested with FAILED, so an S_FALSE from CheckInputType also
  // rejects the type.
  if (hr != S_OK) return hr;
  CTransInPlaceOutputPin* output = inPlace_->InPlaceOutputPin();
  if (output != nullptr && output->IsConnected() &&
      output->GetConnected()->QueryAccept(type) != S_OK) {
    return VFW_E_TYPE_NOT_ACCEPTED;
  }
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CTransInPlaceInputPin::GetAllocator(IMemAllocator** ppAllocator) {
  if (ppAllocator == nullptr) return E_POINTER;
  CAutoLock lock(lock_);
  CTransInPlaceOutputPin* output = inPlace_->InPlaceOutputPin();
  IMemAllocator* shared = output != nullptr ? output->Allocator() : nullptr;
  if (shared != nullptr) {
    // Upstream then fills the buffers that go on downstream.
    *ppAllocator = shared;
    shared->AddRef();
    return S_OK;
  }
  return CTransformInputPin::GetAllocator(ppAllocator);
}

HRESULT STDMETHODCALLTYPE CTransInPlaceInputPin::NotifyAllocator(IMemAllocator* pAllocator,
                                                                 BOOL bReadOnly) {
  if (pAllocator == nullptr) return E_POINTER;
  CAutoLock lock(lock_);
  // The base goes first: if it refuses the allocator, the output side is left untouched.
  HRESULT hr = CTransformInputPin::NotifyAllocator(pAllocator, bReadOnly);
  if (FAILED(hr)) return hr;
  CTransInPlaceOutputPin* output = inPlace_->InPlaceOutputPin();
  if (output == nullptr || !output->IsConnected() || output->InputPin() == nullptr) return S_OK;
  // False only when both hold: the buffers are read-only and Transform writes. A filter that
  // merely inspects data may share read-only buffers.
  const bool writable = !(readOnly_ && inPlace_->ModifiesData());
  if (output->Allocator() == pAllocator) {
    if (writable) return S_OK;
    // Upstream took the output side's allocator read-only; we write, so the output side needs
    // buffers of its own.
    IMemAllocator* own = nullptr;
    ALLOCATOR_PROPERTIES props{0, 0, 0, 0};
    hr = output->InitAllocator(&own);
    if (SUCCEEDED(hr)) hr = output->DecideBufferSize(own, &props);
    if (SUCCEEDED(hr)) hr = output->InputPin()->NotifyAllocator(own, FALSE);
    // Switched only after downstream has accepted the new allocator, so a failed step leaves the
    // output pin on the one it had.
    if (SUCCEEDED(hr)) output->UseAllocator(own);
    if (own != nullptr) own->Release();
    return hr;
  }
  // Downstream is not asked when the filter would write into read-only buffers, and its refusal
  // does not fail the upstream connection.
  if (writable && output->InputPin()->NotifyAllocator(pAllocator, bReadOnly) == S_OK) {
    output->UseAllocator(pAllocator);
  }
  // Otherwise the output side keeps its own allocator and every buffer is copied.
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CTransInPlaceInputPin::GetAllocatorRequirements(
    ALLOCATOR_PROPERTIES* pProps) {
  if (pProps == nullptr) return E_POINTER;
  CTransInPlaceOutputPin* output = inPlace_->InPlaceOutputPin();
  if (output == nullptr || output->InputPin() == nullptr) return E_NOTIMPL;
  return output->InputPin()->GetAllocatorRequirements(pProps);
}
