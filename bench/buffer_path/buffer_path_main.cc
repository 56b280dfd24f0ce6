// The per-buffer path under the platform's own DirectShow, piece by piece: the capture host's
// graph (PCM source -> "DVD Quillfen" -> null renderer, the filter as clock, a log attached and
// read after every buffer) and graphs with a piece left out, down to the source and the null
// renderer alone on the platform's system clock. Timed from outside (cpu time of the process
// at two buffer lengths), the difference between two graphs is what the piece costs a buffer.
//
//   buffer_path_bench [options] INPUT.wav
//     --filter none|idle|capture  no filter of ours; the filter, no capture; the filter with an
//                                 MPEG capture at 224 kbit/s into OUTPUT (default capture)
//     --clock system|filter|none  the graph's clock: a new system clock of the platform, the
//                                 filter's own clock (needs a filter), or none (default filter)
//     --start now|past            run the graph from now (IMediaControl::Run: a renderer on the
//                                 system clock then presents each buffer at its time, so the
//                                 run takes the input's duration), or from a start time that
//                                 lies the input's duration and 10 s in the past
//                                 (IMediaFilter::Run), so that every buffer is due at once and
//                                 the renderer still asks the clock for each (default now)
//     --log FILE                  attach the filter's log to FILE
//     --watch                     read what the log gained after every buffer, in 16 KiB
//                                 reads up to the first short one, as the host did before the
//                                 capture status replaced its log watcher; needs --log
//     --buffer-ms N               buffer length, 1 to 10000 ms (default 20)
//     --output PATH               the capture file (default buffer_path.mpa)
//     --module PATH               QUILLFEN.ax (default: beside this program)
//
// The source is the host's own (tools/graph/host_pcm_source.h), delivering on this thread as
// the host does, and the video time is written after every buffer as the host writes it. The
// whole input is read into memory first. Prints the buffers delivered and the wall time.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "capture/capture_clock.h"
#include "filter/control_command.h"
#include "filter/mpa_capture_filter.h"
#include "filter/quillfen_log.h"
#include "platform/platform.h"
#include "tools/graph/com_ref.h"
#include "tools/graph/first_pin.h"
#include "tools/graph/graph_classes.h"
#include "tools/graph/host_pcm_source.h"
#include "tools/graph/pcm_source_filter.h"

namespace quillfen {

namespace {

struct Options {
  std::string filter = "capture";
  std::string clock = "filter";
  std::string start = "now";
  std::string log;
  bool watch = false;
  long bufferMs = 20;
  std::string output = "buffer_path.mpa";
  std::string module;
  std::string input;
};

int Fail(const char* what, HRESULT hr) {
  std::fprintf(stderr, "buffer_path_bench: %s (0x%08lX)\n", what, static_cast<unsigned long>(hr));
  return 1;
}

// The data chunk of a canonical PCM WAV file; empty on failure.
std::vector<BYTE> ReadPcm(const std::string& path) {
  std::vector<BYTE> bytes;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return bytes;
  BYTE chunk[65536];
  std::size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0)
    bytes.insert(bytes.end(), chunk, chunk + got);
  std::fclose(f);
  std::size_t at = 12;
  while (at + 8 <= bytes.size()) {
    const unsigned size = bytes[at + 4] | bytes[at + 5] << 8 | bytes[at + 6] << 16 |
                          static_cast<unsigned>(bytes[at + 7]) << 24;
    if (std::memcmp(&bytes[at], "data", 4) == 0) {
      const std::size_t end = std::min(bytes.size(), at + 8 + std::size_t{size});
      return std::vector<BYTE>(bytes.begin() + static_cast<long>(at) + 8,
                               bytes.begin() + static_cast<long>(end));
    }
    at += 8 + size + (size & 1);
  }
  return {};
}

HRESULT Connect(IGraphBuilder* graph, IBaseFilter* up, IBaseFilter* down) {
  const ComRef<IPin> out = FirstPin(up, PINDIR_OUTPUT);
  const ComRef<IPin> in = FirstPin(down, PINDIR_INPUT);
  return out && in ? graph->ConnectDirect(out.Get(), in.Get(), nullptr) : VFW_E_NOT_FOUND;
}

// The filter from the module's DllGetClassObject, as the host gets it unregistered.
HRESULT CreateFilter(const std::string& modulePath, IBaseFilter** filter) {
  std::string path = modulePath;
  if (path.empty()) {
    char self[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, self, MAX_PATH);
    path.assign(self, n);
    path = path.substr(0, path.find_last_of("\\/") + 1) + "QUILLFEN.ax";
  }
  HMODULE module = LoadLibraryA(path.c_str());
  if (module == nullptr) return HRESULT_FROM_WIN32(GetLastError());
  using GetClassObject = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, LPVOID*);
  const auto get = reinterpret_cast<GetClassObject>(
      reinterpret_cast<void*>(GetProcAddress(module, "DllGetClassObject")));
  if (get == nullptr) return E_NOINTERFACE;
  ComRef<IClassFactory> factory;
  HRESULT hr = get(CLSID_QuillfenFilter, IID_IClassFactory, factory.OutVoid());
  if (SUCCEEDED(hr)) {
    hr = factory->CreateInstance(nullptr, IID_IBaseFilter, reinterpret_cast<void**>(filter));
  }
  return hr;  // the module stays loaded for the process's life
}

int Run(const Options& o) {
  const std::vector<BYTE> pcm = ReadPcm(o.input);
  if (pcm.size() < 4) {
    std::fprintf(stderr, "buffer_path_bench: cannot read %s\n", o.input.c_str());
    return 1;
  }
  const long bufferBytes = o.bufferMs * 48 * 4;
  ComRef<IGraphBuilder> graph;
  HRESULT hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                graph.OutVoid());
  if (FAILED(hr)) return Fail("no filter graph", hr);
  const ComRef<IMediaControl> control = Query<IMediaControl>(graph.Get(), IID_IMediaControl);
  const ComRef<IMediaFilter> graphFilter = Query<IMediaFilter>(graph.Get(), IID_IMediaFilter);
  ComRef<IBaseFilter> renderer;
  hr = CoCreateInstance(kClsidNullRenderer, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                        renderer.OutVoid());
  if (FAILED(hr) || !control || !graphFilter) return Fail("no null renderer", hr);
  HostPcmSource* pcmSource =
      HostPcmSource::Create(PcmMediaType(PcmWaveFormat(48000, 2, 16)), bufferBytes, 4, &hr);
  if (pcmSource == nullptr) return Fail("no PCM source", hr);
  const ComRef<IBaseFilter> source(pcmSource);
  ComRef<IBaseFilter> filter;
  if (o.filter != "none") {
    hr = CreateFilter(o.module, filter.Out());
    if (FAILED(hr)) return Fail("no filter from the module", hr);
  }
  hr = graph->AddFilter(source.Get(), L"PCM source");
  if (SUCCEEDED(hr) && filter) hr = graph->AddFilter(filter.Get(), L"DVD Quillfen");
  if (SUCCEEDED(hr)) hr = graph->AddFilter(renderer.Get(), L"Null renderer");
  if (SUCCEEDED(hr) && filter) {
    hr = Connect(graph.Get(), source.Get(), filter.Get());
    if (SUCCEEDED(hr)) hr = Connect(graph.Get(), filter.Get(), renderer.Get());
  } else if (SUCCEEDED(hr)) {
    hr = Connect(graph.Get(), source.Get(), renderer.Get());
  }
  if (FAILED(hr)) return Fail("cannot build the graph", hr);

  ComRef<IReferenceClock> clock;
  if (o.clock == "system") {
    hr = CoCreateInstance(CLSID_SystemClock, nullptr, CLSCTX_INPROC_SERVER, IID_IReferenceClock,
                          clock.OutVoid());
  } else if (o.clock == "filter" && filter) {
    hr = filter->QueryInterface(IID_IReferenceClock, clock.OutVoid());
  } else if (o.clock != "none") {
    hr = E_INVALIDARG;
  }
  if (SUCCEEDED(hr)) hr = graphFilter->SetSyncSource(clock.Get());
  if (FAILED(hr)) return Fail("cannot set the clock", hr);

  if (!o.log.empty()) {
    const ComRef<IQuillfenLog> log = Query<IQuillfenLog>(filter.Get(), IID_IQuillfenLog);
    hr = log ? log->AttachLog(o.log.c_str()) : E_NOINTERFACE;
    if (FAILED(hr)) return Fail("cannot attach the log", hr);
  }
  // The log as the host's former watcher read it: opened once, read to its end per buffer.
  std::FILE* watched = nullptr;
  if (o.watch) {
    watched = std::fopen(o.log.c_str(), "rb");
    if (watched == nullptr) return Fail("cannot read the log", E_FAIL);
    std::setvbuf(watched, nullptr, _IONBF, 0);
  }

  VideoClockBlock* video = nullptr;
  std::vector<char> path(o.output.begin(), o.output.end());
  path.push_back('\0');
  ComRef<IMediaEventSink> channel = Query<IMediaEventSink>(filter.Get(), IID_IMediaEventSink);
  if (o.filter == "capture") {
    if (!channel) return Fail("the filter has no control channel", E_NOINTERFACE);
    void* block = nullptr;
    channel->Notify(EventCode(ControlCommand::kSetAudioMode), 0, 0);
    channel->Notify(EventCode(ControlCommand::kSetBitrate), reinterpret_cast<LONG_PTR>(&block), 11);
    video = static_cast<VideoClockBlock*>(block);
    channel->Notify(EventCode(ControlCommand::kStartOrStop),
                    reinterpret_cast<LONG_PTR>(path.data()), 0);
  }

  const auto began = std::chrono::steady_clock::now();
  if (o.start == "past" && clock) {
    REFERENCE_TIME now = 0;
    clock->GetTime(&now);
    const REFERENCE_TIME duration = static_cast<REFERENCE_TIME>(pcm.size() / 4) * 10000000 / 48000;
    hr = graphFilter->Pause();
    if (SUCCEEDED(hr)) hr = graphFilter->Run(now - duration - 100000000);
  } else {
    hr = control->Run();
  }
  if (FAILED(hr)) return Fail("cannot run the graph", hr);

  long buffers = 0;
  std::size_t at = 0;
  REFERENCE_TIME start = 0;
  while (at < pcm.size()) {
    const std::size_t bytes =
        std::min<std::size_t>(static_cast<std::size_t>(bufferBytes), (pcm.size() - at) / 4 * 4);
    if (bytes == 0) break;
    const REFERENCE_TIME stop = start + static_cast<REFERENCE_TIME>(bytes / 4) * 10000000 / 48000;
    hr = pcmSource->Deliver(pcm.data() + at, static_cast<long>(bytes), start, stop);
    if (FAILED(hr)) return Fail("a delivery failed", hr);
    if (video != nullptr) video->videoTime.store(stop);
    if (watched != nullptr) {
      char chunk[16384];
      while (std::fread(chunk, 1, sizeof chunk, watched) == sizeof chunk) {
      }
      std::clearerr(watched);
    }
    at += bytes;
    start = stop;
    ++buffers;
  }
  pcmSource->EndOfStream();
  control->Stop();
  if (o.filter == "capture") channel->Notify(EventCode(ControlCommand::kStartOrStop), 0, 0);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  if (watched != nullptr) std::fclose(watched);
  std::printf("%ld buffers of %ld ms in %.3f s\n", buffers, o.bufferMs, seconds);
  return 0;
}

int Usage() {
  std::fprintf(
      stderr,
      "usage: buffer_path_bench [--filter none|idle|capture] [--clock system|filter|none]\n"
      "       [--start now|past] [--log FILE [--watch]] [--buffer-ms N] [--output PATH]\n"
      "       [--module PATH] INPUT.wav\n");
  return 2;
}

}  // namespace

}  // namespace quillfen

int main(int argc, char** argv) {
  quillfen::Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool hasValue = i + 1 < argc;
    if (a == "--watch") {
      o.watch = true;
    } else if (a == "--filter" && hasValue) {
      o.filter = argv[++i];
    } else if (a == "--clock" && hasValue) {
      o.clock = argv[++i];
    } else if (a == "--start" && hasValue) {
      o.start = argv[++i];
    } else if (a == "--log" && hasValue) {
      o.log = argv[++i];
    } else if (a == "--buffer-ms" && hasValue) {
      o.bufferMs = std::atol(argv[++i]);
    } else if (a == "--output" && hasValue) {
      o.output = argv[++i];
    } else if (a == "--module" && hasValue) {
      o.module = argv[++i];
    } else if (a.rfind("--", 0) != 0 && o.input.empty()) {
      o.input = a;
    } else {
      return quillfen::Usage();
    }
  }
  if (o.input.empty() || o.bufferMs < 1 || o.bufferMs > 10000 ||
      (o.filter != "none" && o.filter != "idle" && o.filter != "capture") ||
      (o.start != "now" && o.start != "past") || (o.watch && o.log.empty()) ||
      (o.filter == "none" && (o.clock == "filter" || !o.log.empty()))) {
    return quillfen::Usage();
  }
  if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) return 1;
  const int status = quillfen::Run(o);
  CoUninitialize();
  return status;
}
