#include "tools/capture/capture_session.h"

#include <chrono>
#include <vector>

#include "capture/capture_clock.h"
#include "filter/control_command.h"
#include "filter/quillfen_log.h"
#include "platform/platform.h"
#include "tools/capture/host_system.h"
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

// The graph of one capture and the filter's interfaces, released in the reverse order.
struct CaptureGraph {
  ComRef<IGraphBuilder> graph;
  ComRef<IMediaControl> control;
  ComRef<IMediaFilter> graphFilter;
  ComRef<IBaseFilter> filter;
  ComRef<IBaseFilter> renderer;
  ComRef<IReferenceClock> clock;
  ComRef<IMediaEventSink> channel;
  ComRef<IQuillfenCaptureStatus> status;
  ComRef<IQuillfenLog> log;         // when a log was asked for
  ComRef<IQuillfenLog2> logErrors;  // the same, where the module tells the log's errors
  ComRef<IBaseFilter> pcmFilter;    // holds the reference of `pcm`
  HostPcmSource* pcm = nullptr;
};

// The input, a buffer at a time; an interrupt ends it before the next read.
class InputBuffers {
 public:
  InputBuffers(const CaptureSettings& settings, PcmReader& source)
      : settings_(settings), source_(source), buffer_(settings.bufferPairs * kPairBytes) {}

  // Reads the next buffer; 0 at the end of the input or at an interrupt (then `interrupted`).
  std::size_t Read() {
    if (Interrupted()) {
      interrupted_ = true;
      return 0;
    }
    const std::size_t got = source_.Read(buffer_.data(), buffer_.size());
    if (got == 0 && Interrupted()) interrupted_ = true;
    return got;
  }
  const std::uint8_t* data() const { return buffer_.data(); }
  std::size_t capacity() const { return buffer_.size(); }
  bool interrupted() const { return interrupted_; }

 private:
  bool Interrupted() const {
    return settings_.interrupted != nullptr && *settings_.interrupted != 0;
  }
  const CaptureSettings& settings_;
  PcmReader& source_;
  std::vector<std::uint8_t> buffer_;
  bool interrupted_ = false;
};

HRESULT ConnectFilters(IGraphBuilder* graph, IBaseFilter* upstream, IBaseFilter* downstream) {
  const ComRef<IPin> out = FirstPin(upstream, PINDIR_OUTPUT);
  const ComRef<IPin> in = FirstPin(downstream, PINDIR_INPUT);
  return out && in ? graph->ConnectDirect(out.Get(), in.Get(), nullptr) : VFW_E_NOT_FOUND;
}

// Makes the graph, the filter and its interfaces, and connects them; the reason when it
// cannot, else empty.
std::string BuildCaptureGraph(const CaptureSettings& settings, long bufferBytes,
                              GraphServices& services, CaptureGraph& g) {
  std::string error;
  HRESULT hr = services.CreateGraph(g.graph.Out());
  if (FAILED(hr)) return "cannot create a filter graph (" + HresultText(hr) + ")";
  hr = g.graph->QueryInterface(IID_IMediaControl, g.control.OutVoid());
  if (SUCCEEDED(hr)) hr = g.graph->QueryInterface(IID_IMediaFilter, g.graphFilter.OutVoid());
  if (FAILED(hr)) {
    return "the filter graph has no IMediaControl or IMediaFilter (" + HresultText(hr) + ")";
  }
  hr = services.CreateCaptureFilter(settings.modulePath, g.filter.Out(), error);
  if (FAILED(hr)) return error;
  hr = g.filter->QueryInterface(IID_IMediaEventSink, g.channel.OutVoid());
  if (SUCCEEDED(hr)) hr = g.filter->QueryInterface(IID_IReferenceClock, g.clock.OutVoid());
  if (FAILED(hr)) return "the filter has no control channel or clock (" + HresultText(hr) + ")";
  hr = g.filter->QueryInterface(IID_IQuillfenCaptureStatus, g.status.OutVoid());
  if (FAILED(hr)) return "the filter has no capture status (" + HresultText(hr) + ")";
  hr = services.CreateNullRenderer(g.renderer.Out());
  if (FAILED(hr)) return "cannot create a null renderer (" + HresultText(hr) + ")";
  const WAVEFORMATEX format = PcmWaveFormat(48000, 2, 16);
  g.pcm = HostPcmSource::Create(PcmMediaType(format), bufferBytes, 4, &hr);
  if (g.pcm == nullptr) return "cannot create the PCM source (" + HresultText(hr) + ")";
  g.pcmFilter = ComRef<IBaseFilter>(g.pcm);

  const char* step = "add the filters to the graph";
  hr = g.graph->AddFilter(g.pcm, L"PCM source");
  if (SUCCEEDED(hr)) hr = g.graph->AddFilter(g.filter.Get(), L"DVD Quillfen");
  if (SUCCEEDED(hr)) hr = g.graph->AddFilter(g.renderer.Get(), L"Null renderer");
  if (SUCCEEDED(hr)) {
    step = "connect the source to the filter";
    hr = ConnectFilters(g.graph.Get(), g.pcm, g.filter.Get());
  }
  if (SUCCEEDED(hr)) {
    step = "connect the filter to the renderer";
    hr = ConnectFilters(g.graph.Get(), g.filter.Get(), g.renderer.Get());
  }
  if (SUCCEEDED(hr)) {
    step = "make the filter the graph's clock";
    hr = g.graphFilter->SetSyncSource(g.clock.Get());
  }
  if (FAILED(hr)) return std::string("cannot ") + step + " (" + HresultText(hr) + ")";

  if (!settings.logPath.empty()) {
    std::string logPath;
    if (!ToFilterPath(settings.logPath, logPath, error)) {
      return "cannot pass the log '" + settings.logPath + "' to the filter: " + error;
    }
    hr = g.filter->QueryInterface(IID_IQuillfenLog, g.log.OutVoid());
    if (FAILED(hr)) return "the filter has no log (" + HresultText(hr) + ")";
    // A module without IQuillfenLog2 cannot say what became of its messages.
    g.filter->QueryInterface(IID_IQuillfenLog2, g.logErrors.OutVoid());
    hr = g.log->AttachLog(logPath.c_str());
    if (FAILED(hr)) {
      LONG why = 0;
      if (g.logErrors) g.logErrors->GetLogError(&why);
      return "cannot create the log '" + settings.logPath +
             "': " + (why != 0 ? SystemErrorText(static_cast<int>(why)) : HresultText(hr));
    }
  }
  return "";
}

// The control channel, as a capture program uses it: commands 3, 2 and 1 with `filterPath`.
// Returns the filter's VideoClockBlock.
VideoClockBlock* StartFilterCapture(const CaptureSettings& settings, const std::string& filterPath,
                                    CaptureGraph& g) {
  g.channel->Notify(kCommandMode, static_cast<LONG_PTR>(settings.audioMode), 0);
  void* videoClockAddress = nullptr;
  g.channel->Notify(kCommandBitrate, reinterpret_cast<LONG_PTR>(&videoClockAddress),
                    static_cast<LONG_PTR>(settings.bitrateIndex));
  std::vector<char> path(filterPath.begin(), filterPath.end());
  path.push_back('\0');
  g.channel->Notify(kCommandStartStop, reinterpret_cast<LONG_PTR>(path.data()), 0);
  return static_cast<VideoClockBlock*>(videoClockAddress);
}

// What the filter says of its capture, and the path of its file.
void ReadCaptureStatus(CaptureGraph& g, CaptureOutcome& outcome) {
  g.status->GetCaptureStatus(&outcome.status);
  DWORD length = 0;
  g.status->GetCapturePath(nullptr, 0, &length);
  std::vector<char> path(static_cast<std::size_t>(length) + 1, '\0');
  if (SUCCEEDED(g.status->GetCapturePath(path.data(), length + 1, &length))) {
    outcome.writtenPath = FromFilterPath(path.data());
  }
  LONG logError = 0;
  if (g.logErrors && SUCCEEDED(g.logErrors->GetLogError(&logError))) outcome.logError = logError;
}

// Whether the log turned out to be the output once both were made. The check before the start
// compares files that are there; a log that is a link to where the output is to go, not there
// yet (a dangling link, which the host cannot always follow beforehand: on Windows a link's
// target is the file system's business), only shows now, when one file has taken both. Then the
// capture and the log end, and the file the start made is removed: the name was free before.
std::string LogIsTheOutput(const CaptureSettings& settings, CaptureGraph& g,
                           const CaptureOutcome& outcome) {
  if (settings.logPath.empty() || KindOf(settings.logPath) == PathKind::kNullDevice ||
      !SameFile(settings.logPath, outcome.writtenPath)) {
    return "";
  }
  g.log->DetachLog();
  g.channel->Notify(kCommandStartStop, 0, 0);
  if (KindOf(outcome.writtenPath) == PathKind::kFile) RemoveFile(outcome.writtenPath);
  return "the log '" + settings.logPath +
         "' is the output file itself; choose another for one of them";
}

// True while the filter's file takes what is delivered.
bool StillWriting(CaptureGraph& g) {
  QuillfenCaptureStatus status{};
  return SUCCEEDED(g.status->GetCaptureStatus(&status)) &&
         status.state == QUILLFEN_CAPTURE_CAPTURING;
}

// Delivers `bytes` already read and then the rest of the input, until it ends, an interrupt,
// a buffer the graph refuses, or the end of the filter's writing.
void StreamInput(const CaptureSettings& settings, InputBuffers& input, std::size_t bytes,
                 CaptureGraph& g, VideoClockBlock* videoClock, CaptureOutcome& outcome) {
  while (bytes > 0) {
    const std::uint64_t pairs = bytes / kPairBytes;
    const REFERENCE_TIME start = PairsToReferenceTime(outcome.pairs);
    const REFERENCE_TIME stop = PairsToReferenceTime(outcome.pairs + pairs);
    const HRESULT hr = g.pcm->Deliver(input.data(), static_cast<long>(bytes), start, stop);
    if (FAILED(hr)) {
      outcome.deliveryFailure = hr;
      break;
    }
    outcome.pairs += pairs;
    if (videoClock != nullptr) videoClock->videoTime.store(stop);
    if (settings.progress) settings.progress(outcome.pairs);
    if (!StillWriting(g)) break;
    bytes = input.Read();
  }
  outcome.interrupted = input.interrupted();
}

}  // namespace

CaptureOutcome RunCaptureSession(const CaptureSettings& settings, PcmReader& source,
                                 GraphServices& services) {
  CaptureOutcome outcome;
  outcome.writtenPath = settings.path;
  InputBuffers input(settings, source);
  std::string filterPath;
  std::string why;
  if (!ToFilterPath(settings.path, filterPath, why)) {
    outcome.setupError = "cannot pass the output '" + settings.path + "' to the filter: " + why;
    return outcome;
  }

  // Nothing starts for an input without a single pair. The speed counts from this read: a
  // live input's first buffer takes as long to come as it lasts.
  const auto began = std::chrono::steady_clock::now();
  const std::size_t first = input.Read();
  if (first == 0) {
    outcome.interrupted = input.interrupted();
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

  CaptureGraph g;
  outcome.setupError =
      BuildCaptureGraph(settings, static_cast<long>(input.capacity()), services, g);
  if (!outcome.setupError.empty()) return outcome;

  VideoClockBlock* const videoClock = StartFilterCapture(settings, filterPath, g);
  ReadCaptureStatus(g, outcome);
  outcome.started = outcome.status.state == QUILLFEN_CAPTURE_CAPTURING;
  if (!outcome.started) return outcome;  // the file could not be created: the status says why
  outcome.setupError = LogIsTheOutput(settings, g, outcome);
  if (!outcome.setupError.empty()) return outcome;

  const HRESULT hr = g.control->Run();
  if (FAILED(hr)) {
    g.control->Stop();
    g.channel->Notify(kCommandStartStop, 0, 0);  // finishes the file
    outcome.setupError = "cannot run the graph (" + HresultText(hr) + ")";
    return outcome;
  }
  if (settings.graphRunning) settings.graphRunning();
  StreamInput(settings, input, first, g, videoClock, outcome);

  if (outcome.deliveryFailure == S_OK) g.pcm->EndOfStream();
  g.control->Stop();
  g.channel->Notify(kCommandStartStop, 0, 0);
  outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  ReadCaptureStatus(g, outcome);
  return outcome;
}

}  // namespace quillfen
