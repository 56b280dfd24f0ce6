// QuillfenChain: the graph every Windows test builds, in the platform's graph manager:
//   PCM source (ours) -> "DVD Quillfen" -> sample grabber -> null renderer (the platform's).
// The source is the host-side push source of tools/graph; everything downstream of the filter
// is the platform's, so the filter meets a real graph manager, allocator negotiation and
// renderer.
#ifndef QUILLFEN_TESTS_WINDOWS_QUILLFEN_CHAIN_H_
#define QUILLFEN_TESTS_WINDOWS_QUILLFEN_CHAIN_H_

#include <string>
#include <vector>

#include "filter/control_command.h"
#include "platform/platform.h"
#include "tests/windows/grabbed_buffers.h"
#include "tests/windows/wine_graph.h"
#include "tools/graph/com_ref.h"
#include "tools/graph/pcm_source_filter.h"

namespace quillfen {

namespace wine_test {

class QuillfenChain {
 public:
  // Makes the four filters, adds them to a new graph and connects them in order. Built() is
  // the first failure, if any; the filters connected up to it stay connected.
  explicit QuillfenChain(PcmSourceConfig source);
  ~QuillfenChain();
  QuillfenChain(const QuillfenChain&) = delete;
  QuillfenChain& operator=(const QuillfenChain&) = delete;

  HRESULT Built() const { return built_; }
  WineGraph& Graph() { return graph_; }
  PcmSourceFilter* Source() const { return source_; }
  IBaseFilter* Filter() const { return filter_.Get(); }
  IMediaEventSink* Control() const { return control_.Get(); }
  IReferenceClock* Clock() const { return clock_.Get(); }
  const GrabbedBuffers& Grabbed() const { return grabbed_; }
  GrabbedBuffers& Grabbed() { return grabbed_; }

  // Waits (up to kCompletionMs) until the source has delivered its last buffer and its end of
  // stream, and the graph reports completion. S_OK, or what failed. The source is waited for
  // first because the graph's completion alone does not tell: after a stop and a new run,
  // Wine's WaitForCompletion answers S_OK at once, from the earlier run.
  HRESULT WaitUntilStreamed();

  // What the source delivered and with what answers, and how many buffers the grabber saw: for
  // the message of a graph that did not complete.
  std::string Progress() const;

  // IMediaEventSink::Notify of the filter: the host's control channel.
  HRESULT Command(ControlCommand command, LONG_PTR param1, LONG_PTR param2) {
    return control_->Notify(EventCode(command), param1, param2);
  }
  // The start command for a capture into `path` (a buffer the filter may rewrite: the start puts
  // the file's real extension in place), the capture's start time to *startTime when given; and
  // the stop command.
  HRESULT StartCapture(std::vector<char>& path, LONGLONG* startTime = nullptr) {
    return Command(ControlCommand::kStartOrStop, reinterpret_cast<LONG_PTR>(path.data()),
                   reinterpret_cast<LONG_PTR>(startTime));
  }
  HRESULT StopCapture() { return Command(ControlCommand::kStartOrStop, 0, 0); }

 private:
  GrabbedBuffers grabbed_;  // outlives the grabber, which holds a pointer to it
  HRESULT built_ = S_OK;
  PcmSourceFilter* source_ = nullptr;  // with the reference Create gave
  ComRef<IBaseFilter> filter_;
  ComRef<IMediaEventSink> control_;
  ComRef<IReferenceClock> clock_;
  ComRef<IBaseFilter> grabber_;
  ComRef<IBaseFilter> renderer_;
  WineGraph graph_;  // goes first, taking the filters out of the graph
};

// Source settings for `seconds` of counting PCM at `rate` Hz, 16-bit stereo, cut into buffers
// of `bufferBytes`.
PcmSourceConfig CountingSource(DWORD rate, double seconds, long bufferBytes);

// Compares what reached the grabber with what the source was to send: one buffer per
// `bufferBytes` of the data, the same bytes, and the times of their bytes at the format's byte
// rate (or none). Empty when all agree; else the first difference.
std::string CompareWithSource(const std::vector<GrabbedBuffer>& grabbed,
                              const PcmSourceConfig& source);

}  // namespace wine_test

}  // namespace quillfen

#endif  // QUILLFEN_TESTS_WINDOWS_QUILLFEN_CHAIN_H_
