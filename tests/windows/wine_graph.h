// WineGraph: the platform's own filter graph manager, as the Windows tests drive it, and the
// platform filters the tests put downstream of the "DVD Quillfen" filter.
#ifndef QUILLFEN_TESTS_WINDOWS_WINE_GRAPH_H_
#define QUILLFEN_TESTS_WINDOWS_WINE_GRAPH_H_

#include <initializer_list>

#include "platform/platform.h"
#include "tests/windows/grabbed_buffers.h"
#include "tools/graph/com_ref.h"
#include "tools/graph/first_pin.h"

namespace quillfen {

namespace wine_test {

// How long a test waits for a graph to complete: far beyond what any of them needs, so that
// only a graph that is stuck runs into it.
constexpr long kCompletionMs = 20000;

// The platform's null renderer; empty with the failure in *hr.
ComRef<IBaseFilter> CreateNullRenderer(HRESULT* hr);
// The platform's sample grabber, passing every buffer to `sink` (kind 0: SampleCB) and on
// downstream; it accepts any media type. Empty with the failure in *hr.
ComRef<IBaseFilter> CreateSampleGrabber(GrabbedBuffers* sink, HRESULT* hr);

// The platform's system clock; empty with the failure in *hr.
ComRef<IReferenceClock> CreateSystemClock(HRESULT* hr);

class WineGraph {
 public:
  // Creates the graph manager (CLSID_FilterGraph); Created() tells how that went.
  WineGraph();
  // Stops the graph and removes every filter, so that no filter outlives it in a graph.
  ~WineGraph();
  WineGraph(const WineGraph&) = delete;
  WineGraph& operator=(const WineGraph&) = delete;

  HRESULT Created() const { return created_; }
  IGraphBuilder* Graph() const { return graph_.Get(); }

  HRESULT Add(IBaseFilter* filter, LPCWSTR name);
  // ConnectDirect of the first output pin of `upstream` to the first input pin of
  // `downstream`, the pins agreeing on the type.
  HRESULT Connect(IBaseFilter* upstream, IBaseFilter* downstream);
  // Adds the filters and connects each to the next.
  HRESULT Chain(std::initializer_list<IBaseFilter*> filters);

  // IMediaFilter::SetSyncSource of the graph: null takes away the clock and with it the
  // renderer's pacing.
  HRESULT SetSyncSource(IReferenceClock* clock);

  // IMediaControl::Run, then waits (up to 10 s) until the graph has reached the running state.
  HRESULT Run();
  HRESULT Stop();
  // IMediaEvent::WaitForCompletion: S_OK once every renderer has seen the end of the stream.
  HRESULT WaitForCompletion(long milliseconds);

 private:
  HRESULT created_ = E_FAIL;
  ComRef<IGraphBuilder> graph_;
  ComRef<IMediaControl> control_;
  ComRef<IMediaEvent> events_;
};

}  // namespace wine_test

}  // namespace quillfen

#endif  // QUILLFEN_TESTS_WINDOWS_WINE_GRAPH_H_
