/*
 * Drives a filter graph for tests: the constructor creates it and collects its interfaces, and
 * Connect joins pins by index. Reading an event removes it from the graph's queue, so Events and
 * WaitForEvent both go through TakeEvents, which keeps what it takes in seen_. The other methods
 * need a construction that left success in created_.
 */
#include "tests/support/test_graph.h"

#include <algorithm>
#include <chrono>

#include "tools/graph/graph_driver.h"

namespace quillfen {

namespace qf_test {

TestGraph::TestGraph() {
  HRESULT hr = S_OK;
  CUnknown* object = GraphDriver::CreateInstance(nullptr, &hr);
  if (object == nullptr || FAILED(hr)) {
    delete object;
    created_ = FAILED(hr) ? hr : E_OUTOFMEMORY;
    return;
  }
  IUnknown* unknown = object->NonDelegatingUnknown();
  // This reference keeps the object alive during the queries. After the Release below, only the
  // collected interfaces hold it.
  unknown->AddRef();
  hr = unknown->QueryInterface(IID_IGraphBuilder, graph_.OutVoid());
  if (SUCCEEDED(hr)) hr = unknown->QueryInterface(IID_IMediaControl, control_.OutVoid());
  if (SUCCEEDED(hr)) hr = unknown->QueryInterface(IID_IMediaFilter, filter_.OutVoid());
  if (SUCCEEDED(hr)) hr = unknown->QueryInterface(IID_IMediaEvent, events_.OutVoid());
  unknown->Release();
  created_ = hr;
}

HRESULT TestGraph::Connect(IBaseFilter* upstream, int outPin, IBaseFilter* downstream, int inPin,
                           const AM_MEDIA_TYPE* pmt) {
  const ComRef<IPin> out(PinOf(upstream, outPin));
  const ComRef<IPin> in(PinOf(downstream, inPin));
  if (!out || !in) return VFW_E_NOT_FOUND;
  return graph_->ConnectDirect(out.Get(), in.Get(), pmt);
}

FILTER_STATE TestGraph::State() const {
  FILTER_STATE state = State_Stopped;
  // A zero timeout asks for the state now, without waiting for a transition to finish.
  filter_->GetState(0, &state);
  return state;
}

void TestGraph::TakeEvents(DWORD milliseconds) {
  LONG code = 0;
  LONG_PTR param1 = 0;
  LONG_PTR param2 = 0;
  auto wait = static_cast<LONG>(milliseconds);
  while (events_->GetEvent(&code, &param1, &param2, wait) == S_OK) {
    seen_.push_back({code, param1, param2});
    // Only the first read may wait; the rest just drain what is queued.
    wait = 0;
  }
}

std::vector<GraphEvent> TestGraph::Events() {
  TakeEvents(0);
  return seen_;
}

bool TestGraph::WaitForEvent(long code, DWORD milliseconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  auto seen = [&] {
    return std::any_of(seen_.begin(), seen_.end(),
                       [code](const GraphEvent& e) { return e.code == code; });
  };
  // Events already queued or taken earlier count, even with a timeout of 0.
  TakeEvents(0);
  while (!seen()) {
    // Other events also end a wait, so the remainder is recomputed: if one arrives 300 ms into
    // 1000, the next wait is at most 700.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    TakeEvents(static_cast<DWORD>(left.count()));
  }
  return true;
}

// The returned pin carries a reference that the caller must release; pins passed over on the way
// are released here.
IPin* PinOf(IBaseFilter* filter, int n) {
  if (filter == nullptr || n < 0) return nullptr;
  ComRef<IEnumPins> pins;
  if (FAILED(filter->EnumPins(pins.Out())) || !pins) return nullptr;
  IPin* pin = nullptr;
  ULONG fetched = 0;
  for (int i = 0; pins->Next(1, &pin, &fetched) == S_OK && fetched == 1; ++i) {
    if (i == n) return pin;
    pin->Release();
  }
  return nullptr;
}

HRESULT SendQualityUpstream(IPin* inputPin, Quality q) {
  if (inputPin == nullptr) return E_POINTER;
  ComRef<IPin> upstream;
  if (FAILED(inputPin->ConnectedTo(upstream.Out())) || !upstream) return VFW_E_NOT_CONNECTED;
  const ComRef<IQualityControl> control =
      Query<IQualityControl>(upstream.Get(), IID_IQualityControl);
  if (!control) return E_NOINTERFACE;
  PIN_INFO info{};
  if (FAILED(inputPin->QueryPinInfo(&info))) return E_FAIL;
  // QueryPinInfo adds a reference to the filter it reports, and `sender` takes that over.
  const ComRef<IBaseFilter> sender(info.pFilter);
  return control->Notify(sender.Get(), q);
}

}  // namespace qf_test

}  // namespace quillfen
