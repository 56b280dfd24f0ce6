#include "tools/graph/graph_driver.h"

#include <algorithm>
#include <chrono>
#include <cwchar>
#include <new>

namespace quillfen {

namespace {

// Every pin of `filter`, each with a reference.
std::vector<IPin*> PinsOf(IBaseFilter* filter) {
  std::vector<IPin*> pins;
  IEnumPins* pinEnum = nullptr;
  if (FAILED(filter->EnumPins(&pinEnum)) || pinEnum == nullptr) return pins;
  IPin* pin = nullptr;
  ULONG fetched = 0;
  while (pinEnum->Next(1, &pin, &fetched) == S_OK && fetched == 1) pins.push_back(pin);
  pinEnum->Release();
  return pins;
}

void ReleaseAll(std::vector<IPin*>& pins) {
  for (IPin* pin : pins) pin->Release();
  pins.clear();
}

// The filter of `pin`, without a reference (compare only).
IBaseFilter* FilterOf(IPin* pin) {
  PIN_INFO info{};
  if (FAILED(pin->QueryPinInfo(&info))) return nullptr;
  if (info.pFilter != nullptr) info.pFilter->Release();
  return info.pFilter;
}

// Breaks every connection of `filter`'s pins, both sides.
void DisconnectAll(IBaseFilter* filter) {
  std::vector<IPin*> pins = PinsOf(filter);
  for (IPin* pin : pins) {
    IPin* peer = nullptr;
    if (SUCCEEDED(pin->ConnectedTo(&peer)) && peer != nullptr) {
      peer->Disconnect();
      peer->Release();
    }
    pin->Disconnect();
  }
  ReleaseAll(pins);
}

}  // namespace

GraphDriver::~GraphDriver() {
  Stop();
  for (IBaseFilter* filter : filters_) DisconnectAll(filter);
  for (IBaseFilter* filter : filters_) {
    // A filter holds its sync source with a reference; when the clock is a filter of the graph
    // (even this one), keeping it would keep that filter alive after the graph.
    filter->SetSyncSource(nullptr);
    filter->JoinFilterGraph(nullptr, nullptr);
    filter->Release();
  }
  filters_.clear();
  if (clock_ != nullptr) clock_->Release();
}

GraphDriver* GraphDriver::CreateCounted() {
  GraphDriver* driver = new (std::nothrow) GraphDriver;
  if (driver != nullptr) driver->counted_ = true;
  return driver;
}

HRESULT STDMETHODCALLTYPE GraphDriver::QueryInterface(REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_IFilterGraph || riid == IID_IGraphBuilder) {
    *ppv = static_cast<IGraphBuilder*>(this);
  } else if (riid == IID_IMediaControl) {
    *ppv = static_cast<IMediaControl*>(this);
  } else if (riid == IID_IMediaFilter || riid == IID_IPersist) {
    *ppv = static_cast<IMediaFilter*>(this);
  } else if (riid == IID_IMediaEventSink) {
    *ppv = static_cast<IMediaEventSink*>(this);
  } else {
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

ULONG STDMETHODCALLTYPE GraphDriver::AddRef() {
  if (!counted_) return 2;
  return static_cast<ULONG>(++refs_);
}

ULONG STDMETHODCALLTYPE GraphDriver::Release() {
  if (!counted_) return 1;
  const LONG left = --refs_;
  if (left == 0) delete this;
  return static_cast<ULONG>(left);
}

HRESULT STDMETHODCALLTYPE GraphDriver::AddFilter(IBaseFilter* pFilter, LPCWSTR pName) {
  if (pFilter == nullptr) return E_POINTER;
  if (std::find(filters_.begin(), filters_.end(), pFilter) != filters_.end()) return E_INVALIDARG;
  const std::wstring name = pName != nullptr ? pName : L"";
  HRESULT hr = pFilter->JoinFilterGraph(this, name.c_str());
  if (FAILED(hr)) return hr;
  if (clock_ != nullptr) {
    hr = pFilter->SetSyncSource(clock_);
    if (FAILED(hr)) {
      pFilter->JoinFilterGraph(nullptr, nullptr);
      return hr;
    }
  }
  pFilter->AddRef();
  filters_.push_back(pFilter);
  names_.push_back(name);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE GraphDriver::RemoveFilter(IBaseFilter* pFilter) {
  const auto it = std::find(filters_.begin(), filters_.end(), pFilter);
  if (it == filters_.end()) return VFW_E_NOT_FOUND;
  pFilter->Stop();
  DisconnectAll(pFilter);
  pFilter->SetSyncSource(nullptr);
  pFilter->JoinFilterGraph(nullptr, nullptr);
  names_.erase(names_.begin() + (it - filters_.begin()));
  filters_.erase(it);
  pFilter->Release();
  return S_OK;
}

HRESULT STDMETHODCALLTYPE GraphDriver::EnumFilters(IEnumFilters** ppEnum) {
  if (ppEnum != nullptr) *ppEnum = nullptr;
  return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE GraphDriver::FindFilterByName(LPCWSTR pName, IBaseFilter** ppFilter) {
  if (pName == nullptr || ppFilter == nullptr) return E_POINTER;
  *ppFilter = nullptr;
  for (std::size_t i = 0; i < filters_.size(); ++i) {
    if (names_[i] == pName) {
      *ppFilter = filters_[i];
      filters_[i]->AddRef();
      return S_OK;
    }
  }
  return VFW_E_NOT_FOUND;
}

HRESULT STDMETHODCALLTYPE GraphDriver::ConnectDirect(IPin* ppinOut, IPin* ppinIn,
                                                     const AM_MEDIA_TYPE* pmt) {
  if (ppinOut == nullptr || ppinIn == nullptr) return E_POINTER;
  ++connecting_;
  HRESULT hr = ppinOut->Connect(ppinIn, pmt);
  --connecting_;
  if (connecting_ > 0) return hr;
  // Reconnections asked for while the pins were connecting, now that no lock is held.
  while (!pendingReconnects_.empty()) {
    IPin* pin = pendingReconnects_.front();
    pendingReconnects_.erase(pendingReconnects_.begin());
    const HRESULT reconnected = ReconnectNow(pin);
    pin->Release();
    if (SUCCEEDED(hr) && FAILED(reconnected)) hr = reconnected;
  }
  return hr;
}

HRESULT STDMETHODCALLTYPE GraphDriver::Reconnect(IPin* ppin) {
  if (ppin == nullptr) return E_POINTER;
  if (connecting_ > 0) {
    ppin->AddRef();
    pendingReconnects_.push_back(ppin);
    return S_OK;
  }
  return ReconnectNow(ppin);
}

HRESULT GraphDriver::ReconnectNow(IPin* ppin) {
  IPin* peer = nullptr;
  if (FAILED(ppin->ConnectedTo(&peer)) || peer == nullptr) return VFW_E_NOT_CONNECTED;
  PIN_DIRECTION direction = PINDIR_INPUT;
  ppin->QueryDirection(&direction);
  IPin* output = direction == PINDIR_OUTPUT ? ppin : peer;
  IPin* input = direction == PINDIR_OUTPUT ? peer : ppin;
  output->AddRef();
  input->AddRef();
  peer->Release();
  HRESULT hr = input->Disconnect();
  if (SUCCEEDED(hr)) hr = output->Disconnect();
  if (SUCCEEDED(hr)) hr = ConnectDirect(output, input, nullptr);
  output->Release();
  input->Release();
  std::lock_guard<std::mutex> guard(eventsLock_);
  ++reconnects_;
  return hr;
}

HRESULT STDMETHODCALLTYPE GraphDriver::Disconnect(IPin* ppin) {
  if (ppin == nullptr) return E_POINTER;
  return ppin->Disconnect();
}

HRESULT STDMETHODCALLTYPE GraphDriver::SetDefaultSyncSource() { return SetSyncSource(nullptr); }

HRESULT STDMETHODCALLTYPE GraphDriver::Connect(IPin* ppinOut, IPin* ppinIn) {
  return ConnectDirect(ppinOut, ppinIn, nullptr);
}

HRESULT STDMETHODCALLTYPE GraphDriver::Render(IPin*) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE GraphDriver::RenderFile(LPCWSTR, LPCWSTR) { return E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE GraphDriver::AddSourceFilter(LPCWSTR, LPCWSTR, IBaseFilter** ppFilter) {
  if (ppFilter != nullptr) *ppFilter = nullptr;
  return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE GraphDriver::SetLogFile(DWORD_PTR) { return S_OK; }
HRESULT STDMETHODCALLTYPE GraphDriver::Abort() { return S_OK; }
HRESULT STDMETHODCALLTYPE GraphDriver::ShouldOperationContinue() { return S_OK; }

HRESULT STDMETHODCALLTYPE GraphDriver::GetTypeInfoCount(UINT* pctinfo) {
  if (pctinfo != nullptr) *pctinfo = 0;
  return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE GraphDriver::GetTypeInfo(UINT, LCID, ITypeInfo** ppTInfo) {
  if (ppTInfo != nullptr) *ppTInfo = nullptr;
  return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE GraphDriver::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) {
  return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE GraphDriver::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*,
                                              EXCEPINFO*, UINT*) {
  return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE GraphDriver::GetState(LONG, OAFilterState* pfs) {
  if (pfs == nullptr) return E_POINTER;
  *pfs = static_cast<OAFilterState>(state_);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE GraphDriver::RenderFile(BSTR) { return E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE GraphDriver::AddSourceFilter(BSTR, IDispatch** ppUnk) {
  if (ppUnk != nullptr) *ppUnk = nullptr;
  return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE GraphDriver::get_FilterCollection(IDispatch** ppUnk) {
  if (ppUnk != nullptr) *ppUnk = nullptr;
  return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE GraphDriver::get_RegFilterCollection(IDispatch** ppUnk) {
  if (ppUnk != nullptr) *ppUnk = nullptr;
  return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE GraphDriver::StopWhenReady() { return Stop(); }

HRESULT STDMETHODCALLTYPE GraphDriver::GetState(DWORD, FILTER_STATE* State) {
  if (State == nullptr) return E_POINTER;
  *State = state_;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE GraphDriver::GetClassID(CLSID* pClassID) {
  if (pClassID == nullptr) return E_POINTER;
  *pClassID = CLSID_FilterGraph;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE GraphDriver::GetSyncSource(IReferenceClock** pClock) {
  if (pClock == nullptr) return E_POINTER;
  *pClock = clock_;
  if (clock_ != nullptr) clock_->AddRef();
  return S_OK;
}

HRESULT STDMETHODCALLTYPE GraphDriver::Notify(long EventCode, LONG_PTR EventParam1,
                                              LONG_PTR EventParam2) {
  {
    std::lock_guard<std::mutex> guard(eventsLock_);
    events_.push_back({EventCode, EventParam1, EventParam2});
  }
  eventsChanged_.notify_all();
  return S_OK;
}

IPin* GraphDriver::PinOf(IBaseFilter* filter, int n) {
  if (filter == nullptr || n < 0) return nullptr;
  std::vector<IPin*> pins = PinsOf(filter);
  IPin* pin = nullptr;
  if (static_cast<std::size_t>(n) < pins.size()) {
    pin = pins[static_cast<std::size_t>(n)];
    pin->AddRef();
  }
  ReleaseAll(pins);
  return pin;
}

HRESULT GraphDriver::Connect(IBaseFilter* upstream, int outPin, IBaseFilter* downstream, int inPin,
                             const AM_MEDIA_TYPE* pmt) {
  IPin* out = PinOf(upstream, outPin);
  IPin* in = PinOf(downstream, inPin);
  HRESULT hr = out != nullptr && in != nullptr ? ConnectDirect(out, in, pmt) : VFW_E_NOT_FOUND;
  if (out != nullptr) out->Release();
  if (in != nullptr) in->Release();
  return hr;
}

HRESULT STDMETHODCALLTYPE GraphDriver::SetSyncSource(IReferenceClock* clock) {
  if (clock != nullptr) clock->AddRef();
  if (clock_ != nullptr) clock_->Release();
  clock_ = clock;
  HRESULT result = S_OK;
  for (IBaseFilter* filter : filters_) {
    const HRESULT hr = filter->SetSyncSource(clock);
    if (FAILED(hr) && SUCCEEDED(result)) result = hr;
  }
  return result;
}

std::vector<IBaseFilter*> GraphDriver::DownstreamFirst() const {
  // The filters each filter delivers to.
  std::vector<std::vector<IBaseFilter*>> downstream(filters_.size());
  for (std::size_t i = 0; i < filters_.size(); ++i) {
    std::vector<IPin*> pins = PinsOf(filters_[i]);
    for (IPin* pin : pins) {
      PIN_DIRECTION direction = PINDIR_INPUT;
      IPin* peer = nullptr;
      if (FAILED(pin->QueryDirection(&direction)) || direction != PINDIR_OUTPUT) continue;
      if (FAILED(pin->ConnectedTo(&peer)) || peer == nullptr) continue;
      IBaseFilter* next = FilterOf(peer);
      peer->Release();
      if (std::find(filters_.begin(), filters_.end(), next) != filters_.end()) {
        downstream[i].push_back(next);
      }
    }
    ReleaseAll(pins);
  }
  std::vector<IBaseFilter*> order;
  std::vector<bool> placed(filters_.size(), false);
  while (order.size() < filters_.size()) {
    bool progress = false;
    for (std::size_t i = 0; i < filters_.size(); ++i) {
      if (placed[i]) continue;
      const bool ready =
          std::all_of(downstream[i].begin(), downstream[i].end(), [&order](IBaseFilter* f) {
            return std::find(order.begin(), order.end(), f) != order.end();
          });
      if (!ready) continue;
      placed[i] = true;
      order.push_back(filters_[i]);
      progress = true;
    }
    if (!progress) {
      // A cycle: take the rest in the order they were added.
      for (std::size_t i = 0; i < filters_.size(); ++i) {
        if (!placed[i]) order.push_back(filters_[i]);
      }
      break;
    }
  }
  return order;
}

HRESULT STDMETHODCALLTYPE GraphDriver::Stop() {
  HRESULT result = S_OK;
  for (IBaseFilter* filter : DownstreamFirst()) {
    const HRESULT hr = filter->Stop();
    if (FAILED(hr) && SUCCEEDED(result)) result = hr;
  }
  state_ = State_Stopped;
  return result;
}

HRESULT STDMETHODCALLTYPE GraphDriver::Pause() {
  HRESULT result = S_OK;
  for (IBaseFilter* filter : DownstreamFirst()) {
    const HRESULT hr = filter->Pause();
    if (FAILED(hr) && SUCCEEDED(result)) result = hr;
  }
  state_ = State_Paused;
  return result;
}

HRESULT STDMETHODCALLTYPE GraphDriver::Run() {
  REFERENCE_TIME start = 0;
  if (clock_ != nullptr && FAILED(clock_->GetTime(&start))) start = 0;
  return Run(start);
}

HRESULT STDMETHODCALLTYPE GraphDriver::Run(REFERENCE_TIME start) {
  HRESULT result = S_OK;
  if (state_ == State_Stopped) result = Pause();
  for (IBaseFilter* filter : DownstreamFirst()) {
    const HRESULT hr = filter->Run(start);
    if (FAILED(hr) && SUCCEEDED(result)) result = hr;
  }
  state_ = State_Running;
  return result;
}

HRESULT GraphDriver::SendQualityUpstream(IPin* inputPin, Quality q) {
  if (inputPin == nullptr) return E_POINTER;
  IPin* upstream = nullptr;
  if (FAILED(inputPin->ConnectedTo(&upstream)) || upstream == nullptr) {
    return VFW_E_NOT_CONNECTED;
  }
  IQualityControl* control = nullptr;
  HRESULT hr = upstream->QueryInterface(IID_IQualityControl, reinterpret_cast<void**>(&control));
  upstream->Release();
  if (FAILED(hr) || control == nullptr) return E_NOINTERFACE;
  hr = control->Notify(FilterOf(inputPin), q);
  control->Release();
  return hr;
}

std::vector<GraphEvent> GraphDriver::Events() const {
  std::lock_guard<std::mutex> guard(eventsLock_);
  return events_;
}

bool GraphDriver::WaitForEvent(long code, DWORD milliseconds) {
  std::unique_lock<std::mutex> guard(eventsLock_);
  return eventsChanged_.wait_for(guard, std::chrono::milliseconds(milliseconds), [&] {
    return std::any_of(events_.begin(), events_.end(),
                       [code](const GraphEvent& e) { return e.code == code; });
  });
}

long GraphDriver::ReconnectCount() const {
  std::lock_guard<std::mutex> guard(eventsLock_);
  return reconnects_;
}

}  // namespace quillfen
