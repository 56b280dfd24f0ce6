/*
 * Carries out both ends of a pin connection and answers the queries about its result. Connect
 * works down through AgreeMediaType and TryMediaTypes to AttemptConnection, which calls the peer's
 * ReceiveConnection with one concrete type at a time. Subclass hooks run at fixed points:
 * CheckConnect, CheckMediaType, SetMediaType, CompleteConnect, and BreakConnect to undo them. The
 * peer pointer and media type are set together and cleared together, so a failed attempt leaves
 * the pin as it was before.
 */
#include "dshow/base_pin.h"

#include <cstring>
#include <cwchar>
#include <initializer_list>

#include "dshow/base_filter.h"
#include "dshow/enum_media_types.h"

namespace {

// A refusal of a type as an error: S_FALSE and other successes that are not S_OK become
// VFW_E_TYPE_NOT_ACCEPTED.
HRESULT AsRefusal(HRESULT hr) { return FAILED(hr) ? hr : VFW_E_TYPE_NOT_ACCEPTED; }

}  // namespace

// The filter pointer is kept without a reference: the pin's count is the filter's own, so a
// reference here would keep the filter alive forever. A null name becomes an empty one, which lets
// the name queries skip a null check.
CBasePin::CBasePin(const char* objectName, CBaseFilter* filter, CCritSec* lock, HRESULT*,
                   LPCWSTR pinName, PIN_DIRECTION direction)
    : CUnknown(objectName, nullptr),
      filter_(filter),
      lock_(lock),
      name_(pinName != nullptr ? pinName : L""),
      direction_(direction) {}

// BreakConnect is not called here: in a base destructor the call would no longer reach a
// subclass's override, so a subclass frees its own connection state.
CBasePin::~CBasePin() {
  if (connected_ != nullptr) connected_->Release();
}

HRESULT STDMETHODCALLTYPE CBasePin::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  if (riid == IID_IPin) return GetInterface(static_cast<IPin*>(this), ppv);
  if (riid == IID_IQualityControl) return GetInterface(static_cast<IQualityControl*>(this), ppv);
  return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

ULONG STDMETHODCALLTYPE CBasePin::NonDelegatingAddRef() { return filter_->AddRef(); }

ULONG STDMETHODCALLTYPE CBasePin::NonDelegatingRelease() { return filter_->Release(); }

// The lock is held through the whole negotiation, including the calls into the peer. CheckConnect
// runs here and again in AttemptConnection without a BreakConnect between, so an override has to
// tolerate the repeat.
HRESULT STDMETHODCALLTYPE CBasePin::Connect(IPin* pReceivePin, const AM_MEDIA_TYPE* pmt) {
  if (pReceivePin == nullptr) return E_POINTER;
  CAutoLock lock(lock_);
  if (connected_ != nullptr) return VFW_E_ALREADY_CONNECTED;
  if (!filter_->IsStopped()) return VFW_E_NOT_STOPPED;
  // A pin that cannot connect to this peer at all says why, instead of every type failing.
  const HRESULT hr = CheckConnect(pReceivePin);
  if (FAILED(hr)) {
    BreakConnect();
    return hr;
  }
  if (pmt == nullptr) return AgreeMediaType(pReceivePin, nullptr);
  const CMediaType type(*pmt);
  // The copy of the caller's type includes its format block; an invalid copy is reported as lack
  // of memory.
  if (!type.IsValid()) return E_OUTOFMEMORY;
  return AgreeMediaType(pReceivePin, &type);
}

// A complete type gets exactly one attempt, and its own error is returned. With a null or partial
// type the separate refusals are dropped: if nothing fits, the answer is
// VFW_E_NO_ACCEPTABLE_TYPES.
HRESULT CBasePin::AgreeMediaType(IPin* receivePin, const CMediaType* type) {
  if (type != nullptr && !type->IsPartiallySpecified()) {
    return AttemptConnection(receivePin, type);
  }
  // This pin's types first, then the receiving pin's.
  for (IPin* source : {static_cast<IPin*>(this), receivePin}) {
    IEnumMediaTypes* types = nullptr;
    // A pin that cannot list its types is passed over, so the other pin's list still gets its
    // turn.
    if (FAILED(source->EnumMediaTypes(&types)) || types == nullptr) continue;
    const HRESULT hr = TryMediaTypes(receivePin, type, types);
    types->Release();
    if (SUCCEEDED(hr)) return S_OK;
  }
  return VFW_E_NO_ACCEPTABLE_TYPES;
}

HRESULT CBasePin::TryMediaTypes(IPin* receivePin, const CMediaType* partial,
                                IEnumMediaTypes* types) {
  if (FAILED(types->Reset())) return VFW_E_NO_ACCEPTABLE_TYPES;
  for (;;) {
    AM_MEDIA_TYPE* next = nullptr;
    ULONG fetched = 0;
    // Any answer but one fetched type ends the search, including an enumerator that went out of
    // sync because the list changed meanwhile.
    if (types->Next(1, &next, &fetched) != S_OK || fetched != 1 || next == nullptr) {
      DeleteMediaType(next);
      return VFW_E_NO_ACCEPTABLE_TYPES;
    }
    // Copied and freed at once, so that neither the skips below nor a success has anything left to
    // delete.
    const CMediaType candidate(*next);
    DeleteMediaType(next);
    if (!candidate.IsValid()) continue;
    if (partial != nullptr && !candidate.MatchesPartial(partial)) continue;
    if (SUCCEEDED(AttemptConnection(receivePin, &candidate))) return S_OK;
  }
}

HRESULT CBasePin::AttemptConnection(IPin* receivePin, const CMediaType* type) {
  // Checked afresh for each candidate, because a failed one ended in BreakConnect, which undoes
  // what CheckConnect set up.
  HRESULT hr = CheckConnect(receivePin);
  if (FAILED(hr)) {
    BreakConnect();
    return hr;
  }
  hr = CheckMediaType(type);
  // Only S_OK accepts. S_FALSE would pass a SUCCEEDED test, hence the exact comparison and the
  // conversion to an error.
  if (hr != S_OK) {
    BreakConnect();
    return AsRefusal(hr);
  }
  // Set before the hooks run, so that SetMediaType and CompleteConnect overrides can already reach
  // the peer through GetConnected.
  connected_ = receivePin;
  connected_->AddRef();
  hr = SetMediaType(type);
  if (SUCCEEDED(hr)) {
    hr = receivePin->ReceiveConnection(this, type);
    if (SUCCEEDED(hr)) {
      hr = CompleteConnect(receivePin);
      if (SUCCEEDED(hr)) return S_OK;
      // The peer has accepted by now and counts itself connected. Without this call it would
      // answer VFW_E_ALREADY_CONNECTED to the next candidate type.
      receivePin->Disconnect();
    }
  }
  // BreakConnect comes before the release, while its override can still use the peer. Its result
  // is ignored so that the first failure is the one returned.
  BreakConnect();
  connected_->Release();
  connected_ = nullptr;
  mediaType_ = CMediaType();
  return hr;
}

// The receiving half of AttemptConnection: it tests only the type offered and never proposes
// another.
HRESULT STDMETHODCALLTYPE CBasePin::ReceiveConnection(IPin* pConnector, const AM_MEDIA_TYPE* pmt) {
  if (pConnector == nullptr || pmt == nullptr) return E_POINTER;
  CAutoLock lock(lock_);
  if (connected_ != nullptr) return VFW_E_ALREADY_CONNECTED;
  if (!filter_->IsStopped()) return VFW_E_NOT_STOPPED;
  HRESULT hr = CheckConnect(pConnector);
  if (FAILED(hr)) {
    BreakConnect();
    return hr;
  }
  const CMediaType type(*pmt);
  if (!type.IsValid()) {
    BreakConnect();
    return E_OUTOFMEMORY;
  }
  hr = CheckMediaType(&type);
  if (hr != S_OK) {
    BreakConnect();
    return AsRefusal(hr);
  }
  connected_ = pConnector;
  connected_->AddRef();
  hr = SetMediaType(&type);
  if (SUCCEEDED(hr)) {
    hr = CompleteConnect(pConnector);
    if (SUCCEEDED(hr)) return S_OK;
  }
  // Only this side is rolled back. The connector sees the failure as the result of its
  // ReceiveConnection call and undoes its own half.
  BreakConnect();
  connected_->Release();
  connected_ = nullptr;
  mediaType_ = CMediaType();
  return hr;
}

HRESULT STDMETHODCALLTYPE CBasePin::Disconnect() {
  CAutoLock lock(lock_);
  if (!filter_->IsStopped()) return VFW_E_NOT_STOPPED;
  return DisconnectInternal();
}

// Takes no lock and does not check that the filter is stopped; both are up to the caller. If
// BreakConnect fails, the peer and the type stay in place and the pin still counts as connected.
HRESULT CBasePin::DisconnectInternal() {
  if (connected_ == nullptr) return S_FALSE;
  const HRESULT hr = BreakConnect();
  if (FAILED(hr)) return hr;
  connected_->Release();
  connected_ = nullptr;
  mediaType_ = CMediaType();
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CBasePin::ConnectedTo(IPin** pPin) {
  if (pPin == nullptr) return E_POINTER;
  CAutoLock lock(lock_);
  *pPin = connected_;
  if (connected_ == nullptr) return VFW_E_NOT_CONNECTED;
  // The caller receives its own reference and must release it.
  connected_->AddRef();
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CBasePin::ConnectionMediaType(AM_MEDIA_TYPE* pmt) {
  if (pmt == nullptr) return E_POINTER;
  CAutoLock lock(lock_);
  if (connected_ == nullptr) {
    // Zeroed so that the caller finds a null format pointer rather than stale data to free.
    std::memset(pmt, 0, sizeof *pmt);
    return VFW_E_NOT_CONNECTED;
  }
  return CopyMediaType(pmt, &mediaType_);
}

HRESULT STDMETHODCALLTYPE CBasePin::QueryPinInfo(PIN_INFO* pInfo) {
  if (pInfo == nullptr) return E_POINTER;
  pInfo->pFilter = filter_;
  // The reference belongs to the caller, who must release pFilter.
  filter_->AddRef();
  pInfo->dir = direction_;
  // A longer name is cut to MAX_PIN_NAME - 1 characters. wcsncpy writes no terminator when it
  // cuts, so the next line sets one.
  std::wcsncpy(pInfo->achName, name_.c_str(), MAX_PIN_NAME - 1);
  pInfo->achName[MAX_PIN_NAME - 1] = L'\0';
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CBasePin::QueryDirection(PIN_DIRECTION* pPinDir) {
  if (pPinDir == nullptr) return E_POINTER;
  *pPinDir = direction_;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CBasePin::QueryId(LPWSTR* Id) {
  if (Id == nullptr) return E_POINTER;
  // Includes the terminator: a three-letter name with a 2-byte WCHAR takes (3 + 1) * 2 = 8 bytes.
  // The caller frees the block with CoTaskMemFree.
  const std::size_t bytes = (name_.size() + 1) * sizeof(WCHAR);
  *Id = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
  if (*Id == nullptr) return E_OUTOFMEMORY;
  std::memcpy(*Id, name_.c_str(), bytes);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CBasePin::QueryAccept(const AM_MEDIA_TYPE* pmt) {
  if (pmt == nullptr) return E_POINTER;
  const CMediaType type(*pmt);
  // A type that could not be copied is also answered with S_FALSE, not with an error.
  return type.IsValid() && CheckMediaType(&type) == S_OK ? S_OK : S_FALSE;
}

HRESULT STDMETHODCALLTYPE CBasePin::EnumMediaTypes(IEnumMediaTypes** ppEnum) {
  if (ppEnum == nullptr) return E_POINTER;
  *ppEnum = CEnumMediaTypes::Create(this, nullptr);
  return *ppEnum != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT STDMETHODCALLTYPE CBasePin::QueryInternalConnections(IPin**, ULONG*) { return E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE CBasePin::EndOfStream() { return S_OK; }

HRESULT STDMETHODCALLTYPE CBasePin::BeginFlush() { return S_OK; }

HRESULT STDMETHODCALLTYPE CBasePin::EndFlush() { return S_OK; }

HRESULT STDMETHODCALLTYPE CBasePin::NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop,
                                               double dRate) {
  segmentStart_ = tStart;
  segmentStop_ = tStop;
  segmentRate_ = dRate;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CBasePin::Notify(IBaseFilter*, Quality) { return E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE CBasePin::SetSink(IQualityControl* piqc) {
  qualitySink_ = piqc;
  return S_OK;
}

// The empty default list: position 0 is already past the end, so an enumerator over it stops at
// once.
HRESULT CBasePin::GetMediaType(int position, CMediaType*) {
  return position < 0 ? E_INVALIDARG : VFW_S_NO_MORE_ITEMS;
}

// The assignment copies the format block too, and IsValid shows whether that worked. On failure
// the connecting code resets the stored type.
HRESULT CBasePin::SetMediaType(const CMediaType* type) {
  mediaType_ = *type;
  return mediaType_.IsValid() ? S_OK : E_OUTOFMEMORY;
}

// Compares directions only, so it holds for input and output pins alike. A peer that cannot tell
// its direction is refused with its own error.
HRESULT CBasePin::CheckConnect(IPin* pin) {
  PIN_DIRECTION peer;
  const HRESULT hr = pin->QueryDirection(&peer);
  if (FAILED(hr)) return hr;
  return peer == direction_ ? VFW_E_INVALID_DIRECTION : S_OK;
}

HRESULT CBasePin::BreakConnect() { return S_OK; }

HRESULT CBasePin::CompleteConnect(IPin*) { return S_OK; }

HRESULT CBasePin::Active() { return S_OK; }

HRESULT CBasePin::Run(REFERENCE_TIME) { return S_OK; }

HRESULT CBasePin::Inactive() { return S_OK; }
