/*
 * Sets up, runs and takes down a DirectShow graph through COM, and creates the platform objects
 * that tests attach to it. The constructor records its outcome instead of throwing, and most other
 * methods use the interface pointers unchecked, so Created() has to be checked first. Filters are
 * added, then connected, and only then is the graph run, waited on and stopped.
 */
#include "tests/windows/wine_graph.h"

#include <cwchar>
#include <vector>

// Defined in the strmiids library, declared by none of the SDK headers that mingw-w64 installs.
extern "C" const CLSID CLSID_NullRenderer;
extern "C" const CLSID CLSID_SampleGrabber;

namespace quillfen {

namespace wine_test {

ComRef<IBaseFilter> CreateNullRenderer(HRESULT* hr) {
  ComRef<IBaseFilter> renderer;
  *hr = CoCreateInstance(CLSID_NullRenderer, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                         renderer.OutVoid());
  if (FAILED(*hr)) renderer.Reset();
  return renderer;
}

ComRef<IBaseFilter> CreateSampleGrabber(GrabbedBuffers* sink, HRESULT* hr) {
  ComRef<IBaseFilter> grabber;
  *hr = CoCreateInstance(CLSID_SampleGrabber, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                         grabber.OutVoid());
  if (FAILED(*hr)) return {};
  ComRef<ISampleGrabber> control = Query<ISampleGrabber>(grabber.Get(), IID_ISampleGrabber);
  // Query hands back no error code, and *hr still holds the success of the creation, so the
  // failure is set here.
  if (!control) {
    *hr = E_NOINTERFACE;
    return {};
  }
  // Without buffering the grabber keeps no copy of its own, and without one-shot the graph goes on
  // after the first sample. The chain ends at the first failure and leaves that code in *hr.
  if (FAILED(*hr = control->SetBufferSamples(FALSE)) || FAILED(*hr = control->SetOneShot(FALSE)) ||
      FAILED(*hr = control->SetCallback(sink, 0))) {
    return {};
  }
  return grabber;
}

ComRef<IReferenceClock> CreateSystemClock(HRESULT* hr) {
  ComRef<IReferenceClock> clock;
  *hr = CoCreateInstance(CLSID_SystemClock, nullptr, CLSCTX_INPROC_SERVER, IID_IReferenceClock,
                         clock.OutVoid());
  if (FAILED(*hr)) clock.Reset();
  return clock;
}

WineGraph::WineGraph() {
  created_ = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                              graph_.OutVoid());
  if (FAILED(created_)) return;
  control_ = Query<IMediaControl>(graph_.Get(), IID_IMediaControl);
  events_ = Query<IMediaEvent>(graph_.Get(), IID_IMediaEvent);
  if (!control_ || !events_) created_ = E_NOINTERFACE;
}

WineGraph::~WineGraph() {
  if (!graph_) return;
  if (control_) control_->Stop();
  // The filters are collected before any is removed, because a removal changes the graph's list
  // and puts a running enumerator out of step.
  std::vector<ComRef<IBaseFilter>> members;
  ComRef<IEnumFilters> filters;
  if (SUCCEEDED(graph_->EnumFilters(filters.Out()))) {
    ComRef<IBaseFilter> filter;
    while (filters->Next(1, filter.Out(), nullptr) == S_OK) members.push_back(filter);
  }
  for (const ComRef<IBaseFilter>& filter : members) graph_->RemoveFilter(filter.Get());
}

HRESULT WineGraph::Add(IBaseFilter* filter, LPCWSTR name) {
  return graph_->AddFilter(filter, name);
}

HRESULT WineGraph::Connect(IBaseFilter* upstream, IBaseFilter* downstream) {
  ComRef<IPin> out = FirstPin(upstream, PINDIR_OUTPUT);
  ComRef<IPin> in = FirstPin(downstream, PINDIR_INPUT);
  if (!out || !in) return E_UNEXPECTED;
  // ConnectDirect inserts no converter between the pins, so two filters that share no type fail
  // here.
  return graph_->ConnectDirect(out.Get(), in.Get(), nullptr);
}

HRESULT WineGraph::Chain(std::initializer_list<IBaseFilter*> filters) {
  HRESULT hr = S_OK;
  int index = 0;
  for (IBaseFilter* filter : filters) {
    wchar_t name[16];
    swprintf(name, 16, L"filter %d", index++);
    if (FAILED(hr = Add(filter, name))) return hr;
  }
  const std::vector<IBaseFilter*> list(filters);
  // A second loop, since both ends must be in the graph before they connect: three filters give
  // the pairs 0-1 and 1-2. After a failure the filters already added stay until the destructor.
  for (std::size_t i = 1; i < list.size(); ++i) {
    if (FAILED(hr = Connect(list[i - 1], list[i]))) return hr;
  }
  return hr;
}

HRESULT WineGraph::SetSyncSource(IReferenceClock* clock) {
  ComRef<IMediaFilter> media = Query<IMediaFilter>(graph_.Get(), IID_IMediaFilter);
  return media ? media->SetSyncSource(clock) : E_NOINTERFACE;
}

HRESULT WineGraph::Run() {
  HRESULT hr = control_->Run();
  if (FAILED(hr)) return hr;
  // S_FALSE: the graph is still pausing on its way to running.
  OAFilterState state = State_Stopped;
  // VFW_S_STATE_INTERMEDIATE: still not there after the wait (a renderer that never got its
  // first buffer to complete the pause).
  hr = control_->GetState(10000, &state);
  // VFW_S_STATE_INTERMEDIATE is a success code that FAILED would let through, hence the comparison
  // with S_OK.
  if (hr != S_OK) return hr;
  return state == State_Running ? S_OK : E_UNEXPECTED;
}

HRESULT WineGraph::Stop() { return control_->Stop(); }

HRESULT WineGraph::WaitForCompletion(long milliseconds) {
  long code = 0;
  HRESULT hr = events_->WaitForCompletion(milliseconds, &code);
  if (FAILED(hr)) return hr;
  // A timeout has already returned as a failure; an abort by error or user arrives as another
  // event code and becomes E_FAIL.
  return code == EC_COMPLETE ? S_OK : E_FAIL;
}

}  // namespace wine_test

}  // namespace quillfen
