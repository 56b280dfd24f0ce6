/*
 * Keeps a set of filters, connects their pins, passes the clock and state changes on to them, and
 * queues the events they send for the application. filters_ and names_ run in parallel, and each
 * listed filter is held with one reference. State changes visit the filters in the order
 * DownstreamFirst works out from the live connections. A reconnection asked for during a
 * connection waits until the outermost ConnectDirect is done. Only the event queue is guarded by a
 * lock here.
 */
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
  // A filter that cannot list its pins counts as one without pins, so the callers' loops do
  // nothing.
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
  // QueryPinInfo hands out the filter with a reference. It is given back at once, so the result is
  // only an address; the graph's own reference keeps a listed filter alive.
  if (info.pFilter != nullptr) info.pFilter->Release();
  return info.pFilter;
}

// Breaks every connection of `filter`'s pins, both sides.
void DisconnectAll(IBaseFilter* filter) {
  std::vector<IPin*> pins = PinsOf(filter);
  for (IPin* pin : pins) {
    IPin* peer = nullptr;
    // The peer goes first, while this pin can still name it: once disconnected, ConnectedTo would
    // no longer give it.
    if (SUCCEEDED(pin->ConnectedTo(&peer)) && peer != nullptr) {
      peer->Disconnect();
      peer->Release();
    }
    pin->Disconnect();
  }
  ReleaseAll(pins);
}

}  // namespace

// The event is manual-reset and starts unsignalled. If it cannot be made, the failure goes out
// through phr, and the destructor copes with the null handle.
GraphDriver::GraphDriver(LPUNKNOWN outer, HRESULT* phr)
    : CUnknown("filter graph", outer), eventsQueued_(CreateEvent(nullptr, TRUE, FALSE, nullptr)) {
  if (eventsQueued_ == nullptr) *phr = E_OUTOFMEMORY;
}

CUnknown* GraphDriver::CreateInstance(LPUNKNOWN outer, HRESULT* phr) {
  auto* graph = new (std::nothrow) GraphDriver(outer, phr);
  if (graph == nullptr) *phr = E_OUTOFMEMORY;
  return graph;
}

GraphDriver::~GraphDriver() {
  // The order matters: DownstreamFirst needs the connections to be intact, so the filters are
  // stopped before they are disconnected. All of them are disconnected before the first is
  // released.
  Stop();
  for (IBaseFilter* filter : filters_) DisconnectAll(filter);
  for (IBaseFilter* filter : filters_) {
    // A filter holds its sync source with a reference; when the clock is a filter of the graph
    // (even this one), keeping it would keep that filter alive after the graph.
    filter->SetSyncSource(nullptr);
    // A filter keeps no reference on the graph it joined, so it has to be told to forget the
    // pointer before the graph is gone.
    filter->JoinFilterGraph(nullptr, nullptr);
    filter->Release();
  }
  filters_.clear();
  if (clock_ != nullptr) clock_->Release();
  for (IPin* pin : pendingReconnects_) pin->Release();
  if (eventsQueued_ != nullptr) CloseHandle(eventsQueued_);
}

HRESULT STDMETHODCALLTYPE GraphDriver::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  // Each cast picks the one base whose table serves the interface: IGraphBuilder extends
  // IFilterGraph, and IMediaFilter below extends IPersist.
  if (riid == IID_IFilterGraph || riid == IID_IGraphBuilder) {
    return GetInterface(static_cast<IGraphBuilder*>(this), ppv);
  }
  if (riid == IID_IMediaControl) return GetInterface(static_cast<IMediaControl*>(this), ppv);
  if (riid == IID_IMediaFilter || riid == IID_IPersist) {
    return GetInterface(static_cast<IMediaFilter*>(this), ppv);
  }
  if (riid == IID_IMediaEventSink) return GetInterface(static_cast<IMediaEventSink*>(this), ppv);
  if (riid == IID_IMediaEvent) return GetInterface(static_cast<IMediaEvent*>(this), ppv);
  return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT STDMETHODCALLTYPE GraphDriver::AddFilter(IBaseFilter* pFilter, LPCWSTR pName) {
  if (pFilter == nullptr) return E_POINTER;
  // A filter may be listed once only; names are not compared, so two filters can share one.
  if (std::find(filters_.begin(), filters_.end(), pFilter) != filters_.end()) return E_INVALIDARG;
  const std::wstring name = pName != nullptr ? pName : L"";
  HRESULT hr = pFilter->JoinFilterGraph(this, name.c_str());
  if (FAILED(hr)) return hr;
  if (clock_ != nullptr) {
    hr = pFilter->SetSyncSource(clock_);
    if (FAILED(hr)) {
      // Undoes the join, so that a filter which refuses the clock is not left pointing at a graph
      // that does not list it.
      pFilter->JoinFilterGraph(nullptr, nullptr);
      return hr;
    }
  }
  // Taken only after both calls succeeded, so the failure paths above have no reference to give
  // back.
  pFilter->AddRef();
  filters_.push_back(pFilter);
  names_.push_back(name);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE GraphDriver::RemoveFilter(IBaseFilter* pFilter) {
  const auto it = std::find(filters_.begin(), filters_.end(), pFilter);
  if (it == filters_.end()) return VFW_E_NOT_FOUND;
  // Stopped first, because DirectShow pins refuse to disconnect while their filter is active.
  pFilter->Stop();
  DisconnectAll(pFilter);
  pFilter->SetSyncSource(nullptr);
  pFilter->JoinFilterGraph(nullptr, nullptr);
  // The index comes from the iterator into filters_, so the name must go before the erase below
  // invalidates it.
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
    // The whole name must match, case included; among equal names the filter added first wins.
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
  // A count rather than a flag, since a filter may connect further pins from inside Connect. While
  // it is above zero, Reconnect only queues.
  ++connecting_;
  HRESULT hr = ppinOut->Connect(ppinIn, pmt);
  --connecting_;
  // An inner call leaves the queue to the outermost one.
  if (connecting_ > 0) return hr;
  // Reconnections asked for while the pins were connecting, now that no lock is held.
  while (!pendingReconnects_.empty()) {
    IPin* pin = pendingReconnects_.front();
    // Taken off the queue before it is handled: ReconnectNow calls ConnectDirect, which empties
    // the queue itself and would otherwise meet the same pin again.
    pendingReconnects_.erase(pendingReconnects_.begin());
    const HRESULT reconnected = ReconnectNow(pin);
    pin->Release();
    // The first failure is the one reported, so a connection that was made still answers with an
    // error when a queued reconnection fails.
    if (SUCCEEDED(hr) && FAILED(reconnected)) hr = reconnected;
  }
  return hr;
}

HRESULT STDMETHODCALLTYPE GraphDriver::Reconnect(IPin* ppin) {
  if (ppin == nullptr) return E_POINTER;
  if (connecting_ > 0) {
    // The queue holds its own reference, as the caller may drop the pin before its turn comes.
    // S_OK here means queued; the outcome shows in the result of ConnectDirect.
    ppin->AddRef();
    pendingReconnects_.push_back(ppin);
    return S_OK;
  }
  return ReconnectNow(ppin);
}

// Accepts either end of a connection and works out which one is the output.
HRESULT GraphDriver::ReconnectNow(IPin* ppin) {
  IPin* peer = nullptr;
  if (FAILED(ppin->ConnectedTo(&peer)) || peer == nullptr) return VFW_E_NOT_CONNECTED;
  PIN_DIRECTION direction = PINDIR_INPUT;
  ppin->QueryDirection(&direction);
  IPin* output = direction == PINDIR_OUTPUT ? ppin : peer;
  IPin* input = direction == PINDIR_OUTPUT ? peer : ppin;
  // Both pins are held across the disconnection, which drops the references they have on each
  // other.
  output->AddRef();
  input->AddRef();
  peer->Release();
  HRESULT hr = input->Disconnect();
  if (SUCCEEDED(hr)) hr = output->Disconnect();
  // No media type is given, so the two pins negotiate one afresh.
  if (SUCCEEDED(hr)) hr = ConnectDirect(output, input, nullptr);
  output->Release();
  input->Release();
  return hr;
}

HRESULT STDMETHODCALLTYPE GraphDriver::Disconnect(IPin* ppin) {
  if (ppin == nullptr) return E_POINTER;
  // Breaks this pin's side only; the peer needs a call of its own, as DisconnectAll makes.
  return ppin->Disconnect();
}

// The default here is no clock, with which DirectShow filters process data as fast as they can.
HRESULT STDMETHODCALLTYPE GraphDriver::SetDefaultSyncSource() { return SetSyncSource(nullptr); }

HRESULT STDMETHODCALLTYPE GraphDriver::Connect(IPin* ppinOut, IPin* ppinIn) {
  // Joins the two pins directly or fails; no filter is put in between to convert.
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

// Never waits: the answer is the state last set on the graph, without asking the filters whether
// they have reached it.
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

// Stops at once, without pausing first.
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
    events_.push_back({static_cast<LONG>(EventCode), EventParam1, EventParam2});
    // Set under the lock, so that it cannot cross with GetEvent finding the queue empty and
    // resetting the handle.
    SetEvent(eventsQueued_);
  }
  // All are woken because GetEvent and WaitForCompletion share this condition but wait for
  // different things; a single wake-up could go to the wrong one.
  eventsChanged_.notify_all();
  return S_OK;
}

HRESULT STDMETHODCALLTYPE GraphDriver::SetSyncSource(IReferenceClock* clock) {
  // The new clock is referenced before the old one is released, so setting the same clock again
  // cannot destroy it.
  if (clock != nullptr) clock->AddRef();
  if (clock_ != nullptr) clock_->Release();
  clock_ = clock;
  HRESULT result = S_OK;
  for (IBaseFilter* filter : filters_) {
    const HRESULT hr = filter->SetSyncSource(clock);
    // Every filter is told, even after a failure; the first failure is returned. Stop, Pause and
    // Run do the same.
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
      // A peer outside the graph, or one whose filter is unknown, is left out: it would never be
      // placed, and the filter before it would never be ready.
      if (std::find(filters_.begin(), filters_.end(), next) != filters_.end()) {
        downstream[i].push_back(next);
      }
    }
    ReleaseAll(pins);
  }
  std::vector<IBaseFilter*> order;
  std::vector<bool> placed(filters_.size(), false);
  // Each pass places the filters whose receivers are all placed. For a chain of source, transform
  // and renderer added in that order, the first pass places the renderer, the second the transform
  // and the third the source.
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
  // Receivers stop first, so that an upstream thread blocked in a delivery is let go before its
  // own filter is asked to stop.
  for (IBaseFilter* filter : DownstreamFirst()) {
    const HRESULT hr = filter->Stop();
    if (FAILED(hr) && SUCCEEDED(result)) result = hr;
  }
  state_ = State_Stopped;
  return result;
}

HRESULT STDMETHODCALLTYPE GraphDriver::Pause() {
  HRESULT result = S_OK;
  // Receivers are paused first, to be ready for data by the time a source starts to deliver.
  for (IBaseFilter* filter : DownstreamFirst()) {
    const HRESULT hr = filter->Pause();
    // S_FALSE, a filter's word that its change is still under way, is no failure and is not passed
    // on.
    if (FAILED(hr) && SUCCEEDED(result)) result = hr;
  }
  state_ = State_Paused;
  return result;
}

HRESULT STDMETHODCALLTYPE GraphDriver::Run() {
  REFERENCE_TIME start = 0;
  // Without a clock, or with one that cannot tell the time, the start is 0.
  if (clock_ != nullptr && FAILED(clock_->GetTime(&start))) start = 0;
  return Run(start);
}

HRESULT STDMETHODCALLTYPE GraphDriver::Run(REFERENCE_TIME start) {
  HRESULT result = S_OK;
  // DirectShow filters go from stopped to running by way of paused. A failure in Pause is kept as
  // the result, but the filters are still told to run, all with the same start time.
  if (state_ == State_Stopped) result = Pause();
  for (IBaseFilter* filter : DownstreamFirst()) {
    const HRESULT hr = filter->Run(start);
    if (FAILED(hr) && SUCCEEDED(result)) result = hr;
  }
  state_ = State_Running;
  return result;
}

namespace {

// The wait of an IMediaEvent call: a negative time-out (INFINITE as a LONG) waits without limit.
template <typename Predicate>
bool WaitFor(std::condition_variable& changed, std::unique_lock<std::mutex>& guard, LONG msTimeout,
             Predicate ready) {
  // Both waits test `ready` under the lock before sleeping, so an event queued earlier is seen at
  // once, and a time-out of 0 merely polls.
  if (msTimeout < 0) {
    changed.wait(guard, ready);
    return true;
  }
  return changed.wait_for(guard, std::chrono::milliseconds(msTimeout), ready);
}

bool EndsTheStream(LONG code) {
  return code == EC_COMPLETE || code == EC_ERRORABORT || code == EC_USERABORT;
}

}  // namespace

// The handle stays the graph's, which closes it in its destructor; the caller must not. It is
// signalled while events are queued.
HRESULT STDMETHODCALLTYPE GraphDriver::GetEventHandle(OAEVENT* hEvent) {
  if (hEvent == nullptr) return E_POINTER;
  *hEvent = reinterpret_cast<OAEVENT>(eventsQueued_);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE GraphDriver::GetEvent(LONG* lEventCode, LONG_PTR* lParam1,
                                                LONG_PTR* lParam2, LONG msTimeout) {
  if (lEventCode == nullptr || lParam1 == nullptr || lParam2 == nullptr) return E_POINTER;
  *lEventCode = 0;
  *lParam1 = 0;
  *lParam2 = 0;
  std::unique_lock<std::mutex> guard(eventsLock_);
  if (!WaitFor(eventsChanged_, guard, msTimeout, [this] { return !events_.empty(); })) {
    return E_ABORT;
  }
  const Event event = events_.front();
  events_.pop_front();
  // The handle stays signalled until the last event is taken: with three queued, it is reset by
  // the third call.
  if (events_.empty()) ResetEvent(eventsQueued_);
  *lEventCode = event.code;
  *lParam1 = event.param1;
  *lParam2 = event.param2;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE GraphDriver::WaitForCompletion(LONG msTimeout, LONG* pEvCode) {
  if (pEvCode == nullptr) return E_POINTER;
  *pEvCode = 0;
  std::unique_lock<std::mutex> guard(eventsLock_);
  // Gives an iterator into events_, so it may be called only with eventsLock_ held.
  auto ending = [this] {
    return std::find_if(events_.begin(), events_.end(),
                        [](const Event& e) { return EndsTheStream(e.code); });
  };
  // The ending event is looked at, not removed: GetEvent still delivers it, and until then a
  // further call here returns at once.
  if (!WaitFor(eventsChanged_, guard, msTimeout, [&] { return ending() != events_.end(); })) {
    return E_ABORT;
  }
  *pEvCode = ending()->code;
  return S_OK;
}

// Notify queues each event and the graph acts on none itself, so there is no default handling to
// cancel.
HRESULT STDMETHODCALLTYPE GraphDriver::CancelDefaultHandling(LONG) { return S_OK; }

HRESULT STDMETHODCALLTYPE GraphDriver::RestoreDefaultHandling(LONG) { return E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE GraphDriver::FreeEventParams(LONG, LONG_PTR, LONG_PTR) { return S_OK; }

}  // namespace quillfen
