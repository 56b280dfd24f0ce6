/*
 * Walks a filter's pins by index and hands them out with a reference each. The filter's pin
 * version, taken at construction, is compared with the current one in Next, Skip and Clone before
 * position_ is used, so an index made for one pin list isn't applied to another. Reset is the way
 * back: it takes the current version and starts again at 0.
 */
#include "dshow/enum_pins.h"

#include <new>

#include "dshow/base_filter.h"
#include "dshow/base_pin.h"

CEnumPins* CEnumPins::Create(CBaseFilter* filter, const CEnumPins* position_from) {
  auto* enumerator = new (std::nothrow) CEnumPins(filter);
  if (enumerator == nullptr) return nullptr;
  if (position_from != nullptr) {
    // The version goes along with the position: should the pins change between Clone's check and
    // this point, the copy is out of sync too, rather than pairing an old index with the new
    // version.
    enumerator->position_ = position_from->position_;
    enumerator->version_ = position_from->version_;
  }
  enumerator->NonDelegatingAddRef();
  return enumerator;
}

CEnumPins::CEnumPins(CBaseFilter* filter)
    : CUnknown("pin enumerator", nullptr), filter_(filter), version_(filter->GetPinVersion()) {
  filter_->AddRef();
}

CEnumPins::~CEnumPins() { filter_->Release(); }

HRESULT STDMETHODCALLTYPE CEnumPins::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  if (riid == IID_IEnumPins) return GetInterface(static_cast<IEnumPins*>(this), ppv);
  return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT STDMETHODCALLTYPE CEnumPins::Next(ULONG cPins, IPin** ppPins, ULONG* pcFetched) {
  if (ppPins == nullptr) return E_POINTER;
  if (pcFetched == nullptr && cPins != 1) return E_POINTER;
  if (pcFetched != nullptr) *pcFetched = 0;
  if (version_ != filter_->GetPinVersion()) return VFW_E_ENUM_OUT_OF_SYNC;
  ULONG fetched = 0;
  // With 3 pins, position_ 2 and cPins 2, one pin is stored, *pcFetched becomes 1 and the result
  // is S_FALSE.
  while (fetched < cPins && position_ < filter_->GetPinCount()) {
    CBasePin* pin = filter_->GetPin(position_++);
    if (pin == nullptr) break;
    pin->AddRef();
    ppPins[fetched++] = pin;
  }
  if (pcFetched != nullptr) *pcFetched = fetched;
  return fetched == cPins ? S_OK : S_FALSE;
}

HRESULT STDMETHODCALLTYPE CEnumPins::Skip(ULONG cPins) {
  if (version_ != filter_->GetPinVersion()) return VFW_E_ENUM_OUT_OF_SYNC;
  const int left = filter_->GetPinCount() - position_;
  // A negative remainder is clamped before the cast, which would otherwise turn it into a huge
  // count. With 3 pins at position 1, Skip(5) finds 2 left, stops at 3 and answers S_FALSE.
  if (static_cast<ULONG>(left < 0 ? 0 : left) < cPins) {
    position_ = filter_->GetPinCount();
    return S_FALSE;
  }
  position_ += static_cast<int>(cPins);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CEnumPins::Reset() {
  position_ = 0;
  version_ = filter_->GetPinVersion();
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CEnumPins::Clone(IEnumPins** ppEnum) {
  if (ppEnum == nullptr) return E_POINTER;
  if (version_ != filter_->GetPinVersion()) {
    *ppEnum = nullptr;
    return VFW_E_ENUM_OUT_OF_SYNC;
  }
  *ppEnum = Create(filter_, this);
  return *ppEnum != nullptr ? S_OK : E_OUTOFMEMORY;
}
