#include "tools/capture/capture_session.h"

#include <chrono>
#include <cstdio>
#include <limits>
#include <vector>

#include "capture/capture_clock.h"
#include "filter/control_command.h"
#include "filter/mpa_capture_filter.h"
#include "filter/quillfen_log.h"
#include "platform/platform.h"
#include "tools/capture/hresult_text.h"
#include "tools/graph/com_ref.h"
#include "tools/graph/first_pin.h"
#include "tools/graph/host_pcm_source.h"
#include "tools/graph/pcm_source_filter.h"

namespace quillfen {

namespace {

constexpr long kCommandStartStop = EventCode(ControlCommand::kStartOrStop);
constexpr long kCommandBitrate = EventCode(ControlCommand::kSetBitrate);
constexpr long kCommandMode = EventCode(ControlCommand::kSetAudioMode);

// The start-time variable before the filter writes it: no time stamp of ours is this.
constexpr std::int64_t kNoStartTime = std::numeric_limits<std::int64_t>::min();

HRESULT ConnectFilters(IGraphBuilder* graph, IBaseFilter* upstream, IBaseFilter* downstream) {
  const ComRef<IPin> out = FirstPin(upstream, PINDIR_OUTPUT);
  const ComRef<IPin> in = FirstPin(downstream, PINDIR_INPUT);
  return out && in ? graph->ConnectDirect(out.Get(), in.Get(), nullptr) : VFW_E_NOT_FOUND;
}

bool Interrupted(const CaptureSettings& settings) {
  return settings.interrupted != nullptr && *settings.interrupted != 0;
}

}  // namespace

CaptureOutcome RunCaptureSession(const CaptureSettings& settings, PcmReader& source,
                                 GraphServices& services) {
  CaptureOutcome outcome;
  outcome.writtenPath = settings.path;
  const std::size_t bufferBytes = settings.bufferPairs * kPairBytes;
  std::vector<std::uint8_t> buffer(bufferBytes);

  auto readNext = [&]() -> std::size_t {
    if (Interrupted(settings)) {
      outcome.interrupted = true;
      return 0;
    }
    std::size_t want = bufferBytes;
    if (settings.maxPairs != UINT64_MAX) {
      const std::uint64_t left = settings.maxPairs - outcome.pairs;
      if (left == 0) {
        outcome.limitReached = true;
        return 0;
      }
      if (left * kPairBytes < want) want = static_cast<std::size_t>(left * kPairBytes);
    }
    const std::size_t got = source.Read(buffer.data(), want);
    if (got == 0 && Interrupted(settings)) outcome.interrupted = true;
    return got;
  };

  // Nothing starts for an input without a single pair.
  std::size_t bytes = readNext();
  if (bytes == 0) {
    outcome.emptyInput = !outcome.interrupted;
    return outcome;
  }

  if (settings.buildingGraph) settings.buildingGraph();
  // Whatever way this returns, the input is read on this thread from here on.
  struct RunningNotice {
    const CaptureSettings& settings;
    ~RunningNotice() {
      if (settings.graphRunning) settings.graphRunning();
    }
  } runningNotice{settings};

  // The graph: source -> filter -> null renderer, with the filter as the clock.
  ComRef<IGraphBuilder> graph;
  ComRef<IMediaControl> control;
  ComRef<IMediaFilter> graphFilter;
  ComRef<IBaseFilter> filter;
  ComRef<IBaseFilter> renderer;
  ComRef<IReferenceClock> clock;
  ComRef<IMediaEventSink> channel;
  std::string error;
  HRESULT hr = services.CreateGraph(graph.Out());
  if (FAILED(hr)) {
    outcome.setupError = "cannot create a filter graph (" + HresultText(hr) + ")";
    return outcome;
  }
  hr = graph->QueryInterface(IID_IMediaControl, control.OutVoid());
  if (SUCCEEDED(hr)) hr = graph->QueryInterface(IID_IMediaFilter, graphFilter.OutVoid());
  if (FAILED(hr)) {
    outcome.setupError =
        "the filter graph has no IMediaControl or IMediaFilter (" + HresultText(hr) + ")";
    return outcome;
  }
  hr = services.CreateCaptureFilter(settings.modulePath, filter.Out(), error);
  if (FAILED(hr)) {
    outcome.setupError = error;
    return outcome;
  }
  hr = filter->QueryInterface(IID_IMediaEventSink, channel.OutVoid());
  if (SUCCEEDED(hr)) hr = filter->QueryInterface(IID_IReferenceClock, clock.OutVoid());
  if (FAILED(hr)) {
    outcome.setupError = "the filter has no control channel or clock (" + HresultText(hr) + ")";
    return outcome;
  }
  hr = services.CreateNullRenderer(renderer.Out());
  if (FAILED(hr)) {
    outcome.setupError = "cannot create a null renderer (" + HresultText(hr) + ")";
    return outcome;
  }
  const WAVEFORMATEX format = PcmWaveFormat(48000, 2, 16);
  HostPcmSource* pcm =
      HostPcmSource::Create(PcmMediaType(format), static_cast<long>(bufferBytes), 4, &hr);
  if (pcm == nullptr) {
    outcome.setupError = "cannot create the PCM source (" + HresultText(hr) + ")";
    return outcome;
  }
  ComRef<IBaseFilter> pcmFilter;
  *pcmFilter.Out() = pcm;  // the reference Create gave

  const char* step = "add the filters to the graph";
  hr = graph->AddFilter(pcm, L"PCM source");
  if (SUCCEEDED(hr)) hr = graph->AddFilter(filter.Get(), L"DVD Quillfen");
  if (SUCCEEDED(hr)) hr = graph->AddFilter(renderer.Get(), L"Null renderer");
  if (SUCCEEDED(hr)) {
    step = "connect the source to the filter";
    hr = ConnectFilters(graph.Get(), pcm, filter.Get());
  }
  if (SUCCEEDED(hr)) {
    step = "connect the filter to the renderer";
    hr = ConnectFilters(graph.Get(), filter.Get(), renderer.Get());
  }
  if (SUCCEEDED(hr)) {
    step = "make the filter the graph's clock";
    hr = graphFilter->SetSyncSource(clock.Get());
  }
  if (FAILED(hr)) {
    outcome.setupError = std::string("cannot ") + step + " (" + HresultText(hr) + ")";
    return outcome;
  }

  if (!settings.logPath.empty()) {
    ComRef<IQuillfenLog> log;
    hr = filter->QueryInterface(IID_IQuillfenLog, log.OutVoid());
    if (SUCCEEDED(hr)) hr = log->AttachLog(settings.logPath.c_str());
    if (FAILED(hr)) {
      outcome.setupError =
          "cannot attach the log '" + settings.logPath + "' (" + HresultText(hr) + ")";
      return outcome;
    }
  }

  // The control channel, as a capture program uses it.
  channel->Notify(kCommandMode, static_cast<LONG_PTR>(settings.audioMode), 0);
  void* videoClockAddress = nullptr;
  channel->Notify(kCommandBitrate, reinterpret_cast<LONG_PTR>(&videoClockAddress),
                  static_cast<LONG_PTR>(settings.bitrateIndex));
  auto* videoClock = static_cast<VideoClockBlock*>(videoClockAddress);
  std::vector<char> path(settings.path.begin(), settings.path.end());
  path.push_back('\0');
  std::int64_t startTime = kNoStartTime;
  channel->Notify(kCommandStartStop, reinterpret_cast<LONG_PTR>(path.data()),
                  reinterpret_cast<LONG_PTR>(&startTime));
  outcome.writtenPath = path.data();

  const auto began = std::chrono::steady_clock::now();
  hr = control->Run();
  if (FAILED(hr)) {
    control->Stop();
    // The capture may have started: end it, so that its file is finished.
    channel->Notify(kCommandStartStop, 0, 0);
    outcome.setupError = "cannot run the graph (" + HresultText(hr) + ")";
    return outcome;
  }

  if (settings.graphRunning) settings.graphRunning();
  bool first = true;
  while (bytes > 0) {
    const std::uint64_t pairs = bytes / kPairBytes;
    const REFERENCE_TIME start = PairsToReferenceTime(outcome.pairs);
    const REFERENCE_TIME stop = PairsToReferenceTime(outcome.pairs + pairs);
    hr = pcm->Deliver(buffer.data(), static_cast<long>(bytes), start, stop);
    if (FAILED(hr)) {
      outcome.deliveryFailure = hr;
      break;
    }
    outcome.pairs += pairs;
    if (videoClock != nullptr) videoClock->videoTime.store(stop);
    if (first) {
      first = false;
      // The filter fills the variable from the first buffer of a capture that runs.
      if (startTime == kNoStartTime) break;
      outcome.started = true;
    }
    if (settings.progress) settings.progress(outcome.pairs);
    if (settings.writeFailed && settings.writeFailed()) {
      outcome.writeFailed = true;
      break;
    }
    bytes = readNext();
  }

  if (startTime != kNoStartTime) outcome.started = true;
  if (outcome.deliveryFailure == S_OK && !first) pcm->EndOfStream();
  control->Stop();
  if (outcome.started) channel->Notify(kCommandStartStop, 0, 0);
  outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  outcome.firstStartTime = startTime;
  return outcome;
}

}  // namespace quillfen
