// TestGraph: the graph manager of tools/graph (GraphDriver), made in the test's own process, as
// the tests drive it: its COM interfaces behind plain calls, pins by their index, and a record
// of the events its filters sent, read through the graph's IMediaEvent as a host reads them.
// Destroyed, it lets its reference go; that is the graph's last, unless the test kept another,
// so the graph then stops and releases every filter in it. Used from one thread at a time.
// Header and source in tests/support; the suite links qf_test_graph.
#ifndef QUILLFEN_TESTS_SUPPORT_TEST_GRAPH_H_
#define QUILLFEN_TESTS_SUPPORT_TEST_GRAPH_H_

#include <vector>

#include "platform/platform.h"
#include "tools/graph/com_ref.h"

namespace quillfen {

namespace qf_test {

struct GraphEvent {
  long code;
  LONG_PTR param1;
  LONG_PTR param2;
};

class TestGraph {
 public:
  // Makes the graph; Created() tells how that went (the other calls need it made).
  TestGraph();
  ~TestGraph() = default;
  TestGraph(const TestGraph&) = delete;
  TestGraph& operator=(const TestGraph&) = delete;

  HRESULT Created() const { return created_; }
  IGraphBuilder* Graph() const { return graph_.Get(); }

  HRESULT AddFilter(IBaseFilter* filter, LPCWSTR name) { return graph_->AddFilter(filter, name); }
  HRESULT RemoveFilter(IBaseFilter* filter) { return graph_->RemoveFilter(filter); }
  // ConnectDirect of pin `outPin` of `upstream` to pin `inPin` of `downstream` (0-based, in
  // EnumPins order); VFW_E_NOT_FOUND when either pin is not there.
  HRESULT Connect(IBaseFilter* upstream, int outPin, IBaseFilter* downstream, int inPin,
                  const AM_MEDIA_TYPE* pmt = nullptr);

  HRESULT SetSyncSource(IReferenceClock* clock) { return filter_->SetSyncSource(clock); }
  HRESULT Run() { return control_->Run(); }
  HRESULT Pause() { return control_->Pause(); }
  HRESULT Stop() { return control_->Stop(); }
  FILTER_STATE State() const;

  // Every event the filters sent so far, in order.
  std::vector<GraphEvent> Events();
  // Waits until an event with `code` has come (also one already seen). False on timeout.
  bool WaitForEvent(long code, DWORD milliseconds);

 private:
  // Moves the queued events into seen_, waiting up to `milliseconds` for the first.
  void TakeEvents(DWORD milliseconds);

  HRESULT created_ = E_FAIL;
  ComRef<IGraphBuilder> graph_;
  ComRef<IMediaControl> control_;
  ComRef<IMediaFilter> filter_;
  ComRef<IMediaEvent> events_;
  std::vector<GraphEvent> seen_;
};

// Pin `n` (0-based, in EnumPins order) of `filter`, with a reference; null when there is none.
IPin* PinOf(IBaseFilter* filter, int n);

// Sends a quality message to the output pin connected to input pin `inputPin`, as a renderer
// does from its input pin, naming the input pin's filter. VFW_E_NOT_CONNECTED, E_NOINTERFACE.
HRESULT SendQualityUpstream(IPin* inputPin, Quality q);

}  // namespace qf_test

}  // namespace quillfen

#endif  // QUILLFEN_TESTS_SUPPORT_TEST_GRAPH_H_
