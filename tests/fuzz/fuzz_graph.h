// The graph the filter fuzzers drive: a push source of a chosen media type -> "DVD Quillfen" ->
// a recording sink, and the bookkeeping of the captures the filter runs in it, so that every
// capture's file is checked as soon as it is finished.
#ifndef QUILLFEN_TESTS_FUZZ_FUZZ_GRAPH_H_
#define QUILLFEN_TESTS_FUZZ_FUZZ_GRAPH_H_

#include <cstdint>
#include <string>
#include <vector>

#include "filter/mpa_capture_filter.h"
#include "tests/support/recording_sink.h"
#include "tests/support/test_graph.h"
#include "tools/graph/host_pcm_source.h"

namespace quillfen {

namespace fuzz {

// The longest buffer a fuzzer delivers.
constexpr long kMaxBufferBytes = 8192;

class FuzzGraph {
 public:
  // Makes the filter (CreateInstance with a stop that does not wait), the source offering
  // `type` and the sink, adds them and connects source -> filter -> sink. connected() tells
  // whether both connections were made (the filter refuses some types).
  explicit FuzzGraph(const CMediaType& type);
  // Stops the graph, ends a capture still running (its file checked) and lets everything go.
  ~FuzzGraph();
  FuzzGraph(const FuzzGraph&) = delete;
  FuzzGraph& operator=(const FuzzGraph&) = delete;

  bool connected() const { return connected_; }
  qf_test::TestGraph& driver() { return driver_; }
  CMpaCaptureFilter& filter() { return *filter_; }
  IMediaEventSink& channel() { return *channel_; }
  IReferenceClock& clock() { return *clock_; }

  // Delivers `bytes` (1 to kMaxBufferBytes of them) with the given times. While the graph
  // runs or is paused, what reaches the sink must be exactly what was delivered.
  HRESULT Deliver(const std::string& bytes, REFERENCE_TIME start, REFERENCE_TIME stop);

  // Sends a control command through the filter's IMediaEventSink and keeps track of the
  // captures it starts and stops: a capture that stops has its file checked.
  HRESULT Command(long code, LONG_PTR param1, LONG_PTR param2);

 private:
  void CheckFinishedCapture();

  qf_test::TestGraph driver_;
  CMpaCaptureFilter* filter_ = nullptr;
  IBaseFilter* filterBase_ = nullptr;
  IMediaEventSink* channel_ = nullptr;
  IReferenceClock* clock_ = nullptr;
  HostPcmSource* source_ = nullptr;
  qf_test::RecordingSink* sink_ = nullptr;
  bool connected_ = false;

  // The running capture: its file (as the open left the path) and its mode.
  bool capturing_ = false;
  std::string capturePath_;
  long captureMode_ = 0;
  long delivered_ = 0;  // buffers the sink must have received
};

}  // namespace fuzz

}  // namespace quillfen

#endif  // QUILLFEN_TESTS_FUZZ_FUZZ_GRAPH_H_
