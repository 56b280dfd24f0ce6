/*
 * Builds a source, capture filter and sink graph for the fuzz targets and checks what it does as
 * they drive it. Buffers go in through Deliver, which compares what the sink received with what
 * was sent. Control commands go through Command, which mirrors the filter's state in capturing_,
 * captureMode_ and capturePath_, so that a stop can validate the file against the mode and path of
 * its start. A capture switched by another road would break that mirror.
 */
#include "tests/fuzz/fuzz_graph.h"

#include <cstring>

#include "filter/control_command.h"
#include "tests/fuzz/fuzz_input.h"

namespace quillfen {

namespace fuzz {

FuzzGraph::FuzzGraph(const CMediaType& type) {
  Require(driver_.Created() == S_OK, "the graph is made");
  HRESULT hr = S_OK;
  CUnknown* object = CMpaCaptureFilter::CreateInstance(nullptr, &hr, [](DWORD) {});
  Require(object != nullptr && hr == S_OK, "the filter is made");
  filter_ = static_cast<CMpaCaptureFilter*>(object);
  Require(object->NonDelegatingUnknown()->QueryInterface(
              IID_IBaseFilter, reinterpret_cast<void**>(&filterBase_)) == S_OK,
          "the filter answers IBaseFilter");
  Require(filterBase_->QueryInterface(IID_IMediaEventSink, reinterpret_cast<void**>(&channel_)) ==
                  S_OK &&
              filterBase_->QueryInterface(IID_IReferenceClock, reinterpret_cast<void**>(&clock_)) ==
                  S_OK,
          "the filter answers its control channel and clock");
  source_ = HostPcmSource::Create(type, kMaxBufferBytes, 2, &hr);
  Require(source_ != nullptr, "the source is made");
  sink_ = qf_test::RecordingSink::Create(qf_test::RecordingSinkConfig{}, &hr);
  Require(sink_ != nullptr, "the sink is made");
  driver_.AddFilter(source_, L"source");
  driver_.AddFilter(filterBase_, L"DVD Quillfen");
  driver_.AddFilter(sink_, L"sink");
  // A refused type is a normal outcome here, so it is recorded for the caller instead of failing
  // the run.
  connected_ = driver_.Connect(source_, 0, filterBase_, 0) == S_OK &&
               driver_.Connect(filterBase_, 1, sink_, 0) == S_OK;
}

// Ending a running capture through Command also validates its file, which needs filter_ and
// channel_, so the releases come last.
FuzzGraph::~FuzzGraph() {
  driver_.Stop();
  if (capturing_) Command(EventCode(ControlCommand::kStartOrStop), 0, 0);
  Require(!capturing_, "a stop ends the capture");
  channel_->Release();
  clock_->Release();
  filterBase_->Release();
  sink_->Release();
  source_->Release();
}

HRESULT FuzzGraph::Deliver(const std::string& bytes, REFERENCE_TIME start, REFERENCE_TIME stop) {
  const long before = sink_->SampleCount();
  const HRESULT hr = source_->Deliver(reinterpret_cast<const BYTE*>(bytes.data()),
                                      static_cast<long>(bytes.size()), start, stop);
  // A refused buffer, as when the graph is stopped, passes unchecked; the caller judges the
  // result.
  if (hr == S_OK) {
    Require(sink_->SampleCount() == before + 1, "an accepted buffer reaches the sink");
    const std::vector<qf_test::ReceivedSample> samples = sink_->Samples();
    const qf_test::ReceivedSample& got = samples.back();
    Require(got.length == static_cast<long>(bytes.size()) &&
                std::memcmp(got.data.data(), bytes.data(), bytes.size()) == 0,
            "the buffer reaches the sink unchanged");
    Require(got.start == start && got.stop == stop, "the buffer keeps its times");
    ++delivered_;
  }
  return hr;
}

HRESULT FuzzGraph::Command(long code, LONG_PTR param1, LONG_PTR param2) {
  // Read before Notify, so it is the mode in force when a start opens its file.
  const LONG modeBefore = filter_->FrontEnd().audioMode();
  const HRESULT hr = channel_->Notify(code, param1, param2);
  Require(hr == S_OK, "the control channel answers S_OK");
  const bool now = filter_->FrontEnd().captureFlag() == 1;
  if (code == EventCode(ControlCommand::kStartOrStop)) {
    // Command 1 is a toggle: during a capture it must stop, even when param1 holds a new path. A
    // start that fails leaves both flags false and nothing to check.
    if (capturing_) {
      Require(!now, "command 1 stops a running capture");
      capturing_ = false;
      CheckFinishedCapture();
    } else if (now) {
      capturing_ = true;
      captureMode_ = modeBefore;
      // The open rewrote the extension in place; a null path is the default one, relative.
      const char* path = reinterpret_cast<const char*>(param1);
      capturePath_ = path != nullptr
                         ? path
                         : std::string("c:\\temp\\default") + (modeBefore == 0 ? ".mpa" : ".wav");
    }
  } else {
    Require(now == capturing_, "only command 1 starts or stops a capture");
  }
  return hr;
}

void FuzzGraph::CheckFinishedCapture() {
  if (captureMode_ == 0) {
    RequireValidMpa(capturePath_);
  } else {
    // Modes 2 and -1 both expect 44100 here.
    RequireValidWav(capturePath_, captureMode_ == 1 ? 48000 : 44100);
  }
}

}  // namespace fuzz

}  // namespace quillfen
