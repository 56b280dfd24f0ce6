/*
 * Walks a pin's type list by asking GetMediaType for one position after another, so no copy of the
 * list is kept. The position means something only for the list version it was counted in; Next,
 * Skip and Clone therefore compare versions first, and Reset adopts the current one.
 */
#include "dshow/enum_media_types.h"

#include <new>

#include "dshow/base_pin.h"
#include "dshow/media_type.h"

CEnumMediaTypes* CEnumMediaTypes::Create(CBasePin* pin, const CEnumMediaTypes* position_from) {
  auto* enumerator = new (std::nothrow) CEnumMediaTypes(pin);
  if (enumerator == nullptr) return nullptr;
  if (position_from != nullptr) {
    // The version is copied with the position. If the list changes while a clone is being made,
    // the clone is out of sync too, instead of applying an old position to a new list.
    enumerator->position_ = position_from->position_;
    enumerator->version_ = position_from->version_;
  }
  enumerator->NonDelegatingAddRef();
  return enumerator;
}

CEnumMediaTypes::CEnumMediaTypes(CBasePin* pin)
    : CUnknown("media type enumerator", nullptr), pin_(pin), version_(pin->GetMediaTypeVersion()) {
  pin_->AddRef();
}

CEnumMediaTypes::~CEnumMediaTypes() { pin_->Release(); }

HRESULT STDMETHODCALLTYPE CEnumMediaTypes::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  if (riid == IID_IEnumMediaTypes) return GetInterface(static_cast<IEnumMediaTypes*>(this), ppv);
  return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT STDMETHODCALLTYPE CEnumMediaTypes::Next(ULONG cMediaTypes, AM_MEDIA_TYPE** ppMediaTypes,
                                                ULONG* pcFetched) {
  if (ppMediaTypes == nullptr) return E_POINTER;
  if (pcFetched == nullptr && cMediaTypes != 1) return E_POINTER;
  // Cleared before the version check, so an out-of-sync answer also reports 0 fetched.
  if (pcFetched != nullptr) *pcFetched = 0;
  if (version_ != pin_->GetMediaTypeVersion()) return VFW_E_ENUM_OUT_OF_SYNC;
  ULONG fetched = 0;
  while (fetched < cMediaTypes) {
    CMediaType type;
    // Any answer but S_OK counts as the end of the list, failures included.
    if (pin_->GetMediaType(position_, &type) != S_OK) break;
    ++position_;
    AM_MEDIA_TYPE* copy = CreateMediaType(&type);
    if (copy == nullptr) break;
    ppMediaTypes[fetched++] = copy;
  }
  if (pcFetched != nullptr) *pcFetched = fetched;
  // With three types in the list, Next(5) from the start yields 3 and S_FALSE, and a further
  // Next(1) yields 0 and S_FALSE. Asking for 0 gives S_OK.
  return fetched == cMediaTypes ? S_OK : S_FALSE;
}

HRESULT STDMETHODCALLTYPE CEnumMediaTypes::Skip(ULONG cMediaTypes) {
  if (version_ != pin_->GetMediaTypeVersion()) return VFW_E_ENUM_OUT_OF_SYNC;
  while (cMediaTypes > 0) {
    CMediaType type;
    // Skipping past the end stops there: in a list of three at position 1, Skip(3) moves to
    // position 3 and answers S_FALSE.
    if (pin_->GetMediaType(position_, &type) != S_OK) return S_FALSE;
    ++position_;
    --cMediaTypes;
  }
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CEnumMediaTypes::Reset() {
  position_ = 0;
  version_ = pin_->GetMediaTypeVersion();
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CEnumMediaTypes::Clone(IEnumMediaTypes** ppEnum) {
  if (ppEnum == nullptr) return E_POINTER;
  if (version_ != pin_->GetMediaTypeVersion()) {
    *ppEnum = nullptr;
    return VFW_E_ENUM_OUT_OF_SYNC;
  }
  *ppEnum = Create(pin_, this);
  return *ppEnum != nullptr ? S_OK : E_OUTOFMEMORY;
}
