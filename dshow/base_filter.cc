/*
 * Implements the part of a filter that does no media work: state changes, the clock, pin lookup,
 * graph membership and events. Stop, Pause and Run walk the pins through the subclass's
 * GetPinCount and GetPin, skip null or unconnected ones, and store the new state only after the
 * walk. A run from the stopped state therefore goes through Pause, where pins become active,
 * before the pins are told to run. The graph pointer and event sink set by JoinFilterGraph are
 * what NotifyEvent and ReconnectPin later use.
 */
#include "dshow/base_filter.h"

#include <cwchar>

#include "dshow/base_pin.h"
#include "dshow/enum_pins.h"

CBaseFilter::CBaseFilter(const char* objectName, LPUNKNOWN outer, CCritSec* lock, REFCLSID clsid)
    : CUnknown(objectName, outer), lock_(lock), clsid_(clsid) {}

CBaseFilter::~CBaseFilter() {
  if (clock_ != nullptr) clock_->Release();
}

HRESULT STDMETHODCALLTYPE CBaseFilter::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  // IBaseFilter derives from IMediaFilter, which derives from IPersist, so one pointer answers for
  // all three.
  if (riid == IID_IBaseFilter || riid == IID_IMediaFilter || riid == IID_IPersist) {
    return GetInterface(static_cast<IBaseFilter*>(this), ppv);
  }
  if (riid == IID_IAMovieSetup) return GetInterface(static_cast<IAMovieSetup*>(this), ppv);
  return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT STDMETHODCALLTYPE CBaseFilter::GetClassID(CLSID* pClassID) {
  if (pClassID == nullptr) return E_POINTER;
  *pClassID = clsid_;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CBaseFilter::Stop() {
  CAutoLock lock(lock_);
  HRESULT result = S_OK;
  // Stopping twice is harmless: from the stopped state no pin is called and the answer is S_OK.
  if (IsActive()) {
    for (int i = 0; i < GetPinCount(); ++i) {
      CBasePin* pin = GetPin(i);
      if (pin == nullptr || !pin->IsConnected()) continue;
      const HRESULT hr = pin->Inactive();
      // A failing pin does not end the loop, since the remaining pins must still be made inactive.
      // The first failure is kept: answers of S_OK, E_FAIL, E_OUTOFMEMORY give E_FAIL, and the
      // filter is still marked stopped.
      if (FAILED(hr) && SUCCEEDED(result)) result = hr;
    }
  }
  SetState(State_Stopped);
  return result;
}

HRESULT STDMETHODCALLTYPE CBaseFilter::Pause() {
  CAutoLock lock(lock_);
  // Pins are activated only when leaving the stopped state. Pausing a running filter finds them
  // active already, so only the state changes.
  if (IsStopped()) {
    for (int i = 0; i < GetPinCount(); ++i) {
      CBasePin* pin = GetPin(i);
      if (pin == nullptr || !pin->IsConnected()) continue;
      const HRESULT hr = pin->Active();
      if (FAILED(hr)) return hr;
    }
  }
  SetState(State_Paused);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CBaseFilter::Run(REFERENCE_TIME tStart) {
  if (IsStopped()) {
    // The subclass's Pause, with its streaming start; outside the lock, since a Pause may
    // send a notice downstream.
    const HRESULT hr = Pause();
    if (FAILED(hr)) return hr;
  }
  CAutoLock lock(lock_);
  // Stored before any pin runs, so stream time already counts from the new start when a pin's Run
  // is called. A Run on a running filter changes this start but does not call the pins again.
  start_ = tStart;
  if (State() != State_Running) {
    for (int i = 0; i < GetPinCount(); ++i) {
      CBasePin* pin = GetPin(i);
      if (pin == nullptr || !pin->IsConnected()) continue;
      const HRESULT hr = pin->Run(tStart);
      if (FAILED(hr)) return hr;
    }
  }
  SetState(State_Running);
  return S_OK;
}

// The timeout is not used: the answer is the state held at this moment, without waiting.
HRESULT STDMETHODCALLTYPE CBaseFilter::GetState(DWORD, FILTER_STATE* State) {
  if (State == nullptr) return E_POINTER;
  *State = state_.load();
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CBaseFilter::SetSyncSource(IReferenceClock* pClock) {
  CAutoLock lock(lock_);
  // The new clock is referenced before the old one is released, so setting the same clock again
  // cannot drop its last reference in between.
  if (pClock != nullptr) pClock->AddRef();
  if (clock_ != nullptr) clock_->Release();
  clock_ = pClock;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CBaseFilter::GetSyncSource(IReferenceClock** pClock) {
  if (pClock == nullptr) return E_POINTER;
  CAutoLock lock(lock_);
  *pClock = clock_;
  // Having no clock is not an error: the caller gets null and S_OK. Otherwise the caller owns the
  // reference added here.
  if (clock_ != nullptr) clock_->AddRef();
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CBaseFilter::EnumPins(IEnumPins** ppEnum) {
  if (ppEnum == nullptr) return E_POINTER;
  *ppEnum = CEnumPins::Create(this, nullptr);
  return *ppEnum != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT STDMETHODCALLTYPE CBaseFilter::FindPin(LPCWSTR Id, IPin** ppPin) {
  if (ppPin == nullptr) return E_POINTER;
  *ppPin = nullptr;
  if (Id == nullptr) return E_POINTER;
  CAutoLock lock(lock_);
  for (int i = 0; i < GetPinCount(); ++i) {
    CBasePin* pin = GetPin(i);
    // The comparison is exact, case included, and the first match wins, so pins need distinct
    // names to be found. The pin is returned with a reference for the caller.
    if (pin != nullptr && std::wcscmp(pin->Name(), Id) == 0) {
      *ppPin = pin;
      pin->AddRef();
      return S_OK;
    }
  }
  return VFW_E_NOT_FOUND;
}

HRESULT STDMETHODCALLTYPE CBaseFilter::QueryFilterInfo(FILTER_INFO* pInfo) {
  if (pInfo == nullptr) return E_POINTER;
  CAutoLock lock(lock_);
  // wcsncpy writes no terminator when the name fills the count, so the last element is set by
  // hand. A longer name is cut to MAX_FILTER_NAME - 1 characters.
  std::wcsncpy(pInfo->achName, name_.c_str(), MAX_FILTER_NAME - 1);
  pInfo->achName[MAX_FILTER_NAME - 1] = L'\0';
  pInfo->pGraph = graph_;
  // The filter itself holds the graph weakly, but the caller of QueryFilterInfo receives a counted
  // pointer and must release it.
  if (graph_ != nullptr) graph_->AddRef();
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CBaseFilter::JoinFilterGraph(IFilterGraph* pGraph, LPCWSTR pName) {
  CAutoLock lock(lock_);
  graph_ = pGraph;
  // Cleared first so that leaving the graph, or joining one without IMediaEventSink, does not keep
  // the previous graph's sink.
  eventSink_ = nullptr;
  if (pGraph != nullptr) {
    IMediaEventSink* sink = nullptr;
    if (SUCCEEDED(pGraph->QueryInterface(IID_IMediaEventSink, reinterpret_cast<void**>(&sink)))) {
      eventSink_ = sink;
      sink->Release();  // weak: the graph outlives its membership
    }
  }
  name_ = pName != nullptr ? pName : L"";
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CBaseFilter::QueryVendorInfo(LPWSTR* pVendorInfo) {
  if (pVendorInfo == nullptr) return E_POINTER;
  *pVendorInfo = nullptr;
  return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CBaseFilter::Register() {
  return GetSetupData() == nullptr ? S_FALSE : E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CBaseFilter::Unregister() {
  return GetSetupData() == nullptr ? S_FALSE : E_NOTIMPL;
}

HRESULT CBaseFilter::StreamTime(REFERENCE_TIME& rtStream) {
  CAutoLock lock(lock_);
  if (clock_ == nullptr) return VFW_E_NO_CLOCK;
  REFERENCE_TIME now = 0;
  const HRESULT hr = clock_->GetTime(&now);
  if (FAILED(hr)) return hr;
  // In 100-ns units: a clock at 50,000,000 with a start of 30,000,000 gives 20,000,000, or 2
  // seconds. The result is negative while the clock has not yet reached the start.
  rtStream = now - start_;
  return S_OK;
}

HRESULT CBaseFilter::NotifyEvent(long eventCode, LONG_PTR eventParam1, LONG_PTR eventParam2) {
  IMediaEventSink* sink = eventSink_;
  if (sink == nullptr) return S_OK;
  return sink->Notify(eventCode, eventParam1, eventParam2);
}

HRESULT CBaseFilter::ReconnectPin(IPin* pin) {
  IFilterGraph* graph = graph_;
  if (graph == nullptr) return VFW_E_NOT_FOUND;
  return graph->Reconnect(pin);
}
