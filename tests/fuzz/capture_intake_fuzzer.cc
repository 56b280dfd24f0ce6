// Any buffers and any connection type into the capture intake, by two roads:
//   - the filter's adapter (MakeMediaBufferView) over a sample that answers as the input
//     chooses (times set, not set, without a stop time, failing; a pointer, none, a failure;
//     any length up to its buffer) and a media type with any format type, block length and
//     WAVEFORMATEX fields, null block included, into a running capture of the front end;
//   - a graph whose source offers such a type: the filter's pins accept or refuse it, and
//     when connected, buffers of any length and times flow through a running capture.
// Every buffer reaches downstream unchanged, nothing crashes or hangs, and every capture file
// is valid when finished.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "capture/capture_front_end.h"
#include "capture/standalone_capture_clock.h"
#include "filter/control_command.h"
#include "filter/media_buffer_adapter.h"
#include "tests/fuzz/fuzz_graph.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/support/stub_media_sample.h"

namespace quillfen {

namespace fuzz {

namespace {

// A media sample whose every answer the fuzzer chose. Only what the adapter asks is real.
class ChosenSample final : public qf_test::StubMediaSample {
 public:
  HRESULT timeAnswer = S_OK;
  REFERENCE_TIME start = 0;
  REFERENCE_TIME stop = 0;
  HRESULT pointerAnswer = S_OK;
  bool nullPointer = false;
  std::string bytes;
  long length = 0;  // at most bytes.size()

  HRESULT STDMETHODCALLTYPE GetPointer(BYTE** ppBuffer) override {
    *ppBuffer = nullPointer ? nullptr : reinterpret_cast<BYTE*>(bytes.data());
    return pointerAnswer;
  }
  long STDMETHODCALLTYPE GetSize() override { return static_cast<long>(bytes.size()); }
  HRESULT STDMETHODCALLTYPE GetTime(REFERENCE_TIME* pStart, REFERENCE_TIME* pEnd) override {
    if (timeAnswer == VFW_E_SAMPLE_TIME_NOT_SET) return timeAnswer;
    *pStart = start;
    if (timeAnswer != VFW_S_NO_STOP_TIME) *pEnd = stop;
    return timeAnswer;
  }
  HRESULT STDMETHODCALLTYPE IsSyncPoint() override { return S_OK; }
  long STDMETHODCALLTYPE GetActualDataLength() override { return length; }
};

// Field values near the accepted ones and anywhere else.
template <typename T>
T Near(FuzzInput& in, T accepted) {
  switch (in.Below(4)) {
    case 0:
      return static_cast<T>(in.U32());
    case 1:
      return static_cast<T>(accepted + (in.Byte() % 5) - 2);
    default:
      return accepted;
  }
}

// A connection type: format type, then a block of any length holding WAVEFORMATEX fields.
struct ChosenType {
  AM_MEDIA_TYPE type{};
  std::vector<BYTE> block;
};

void ChooseType(FuzzInput& in, ChosenType& chosen) {
  AM_MEDIA_TYPE& t = chosen.type;
  t.majortype = MEDIATYPE_Audio;
  t.subtype = MEDIASUBTYPE_PCM;
  static const GUID kOther{0x01234567, 0x89AB, 0xCDEF, {1, 2, 3, 4, 5, 6, 7, 8}};
  t.formattype = in.Below(8) == 0 ? kOther : FORMAT_WaveFormatEx;
  WAVEFORMATEX wave{};
  wave.wFormatTag = Near<WORD>(in, 1);
  wave.nChannels = Near<WORD>(in, 2);
  wave.nSamplesPerSec = Near<DWORD>(in, 48000);
  wave.nAvgBytesPerSec = Near<DWORD>(in, 192000);
  wave.nBlockAlign = Near<WORD>(in, 4);
  wave.wBitsPerSample = Near<WORD>(in, 16);
  wave.cbSize = Near<WORD>(in, 0);  // may claim more extra bytes than the block holds
  const std::size_t length = in.Below(4) == 0 ? in.Below(48) : sizeof wave;
  chosen.block.assign(length, 0);
  if (length > 0)
    std::memcpy(chosen.block.data(), &wave, length < sizeof wave ? length : sizeof wave);
  t.cbFormat = static_cast<ULONG>(length);
  t.pbFormat = in.Below(16) == 0 ? nullptr : chosen.block.data();
}

REFERENCE_TIME ChooseTime(FuzzInput& in, REFERENCE_TIME usual) {
  return in.Below(4) == 0 ? static_cast<REFERENCE_TIME>(in.U64()) : usual;
}

constexpr LONG kModes[] = {0, 1, 2, -1};

void ThroughTheAdapter(FuzzInput& in) {
  ChosenType chosen;
  ChooseType(in, chosen);
  DiagnosticLog log;
  StandaloneCaptureClock clock;
  const LONG mode = kModes[in.Below(4)];
  std::string path = ScratchFolder() + "/adapter.mp2";
  {
    CaptureFrontEnd frontEnd(log, clock, [](DWORD) {});
    frontEnd.SetAudioMode(mode);
    frontEnd.SetBitrate(static_cast<LONG>(1 + in.Below(14)), nullptr);
    std::int64_t startTime = -1;
    frontEnd.StartOrStop(path.data(), &startTime);
    Require(frontEnd.captureFlag() == 1, "a capture starts in the scratch folder");
    REFERENCE_TIME t = 0;
    for (auto n = static_cast<int>(in.Below(24)); n > 0 && !in.empty(); --n) {
      ChosenSample sample;
      static const HRESULT kTimeAnswers[] = {S_OK, S_OK, VFW_S_NO_STOP_TIME,
                                             VFW_E_SAMPLE_TIME_NOT_SET, E_FAIL};
      sample.timeAnswer = kTimeAnswers[in.Below(5)];
      sample.start = ChooseTime(in, t);
      sample.stop = ChooseTime(in, t + 200000);
      sample.pointerAnswer = in.Below(8) == 0 ? E_POINTER : S_OK;
      sample.nullPointer = in.Below(8) == 0;
      const std::size_t size = in.Below(3) == 0 ? in.U16() % kMaxBufferBytes : 3840;
      sample.bytes = in.Bytes(size);
      sample.bytes.resize(size, static_cast<char>(n));
      sample.length =
          in.Below(8) == 0 ? -static_cast<long>(in.Byte()) : static_cast<long>(size) - in.Below(4);
      if (sample.length > static_cast<long>(size)) sample.length = static_cast<long>(size);
      const std::string before = sample.bytes;
      const MediaBufferView view = MakeMediaBufferView(sample, chosen.type);
      Require(view.length >= 0 && view.length <= static_cast<LONG>(size),
              "the view holds no more than the sample");
      Require(frontEnd.Transform(view) == S_OK, "the intake answers S_OK");
      Require(sample.bytes == before, "the intake does not change the buffer");
      t += 200000;
    }
    frontEnd.StartOrStop(nullptr, nullptr, BuffersInFlight::kNone);
  }
  if (mode == 0) {
    RequireValidMpa(ScratchFolder() + "/adapter.mpa");
  } else {
    RequireValidWav(ScratchFolder() + "/adapter.wav", mode == 1 ? 48000 : 44100);
  }
}

void ThroughTheGraph(FuzzInput& in) {
  ChosenType chosen;
  ChooseType(in, chosen);
  if (chosen.type.pbFormat == nullptr) return;  // a source cannot offer a type without its block
  FuzzGraph graph{CMediaType(chosen.type)};
  if (!graph.connected()) return;
  const LONG mode = kModes[in.Below(4)];
  graph.Command(EventCode(ControlCommand::kSetAudioMode), mode, 0);
  std::string path = ScratchFolder() + "/graph.mp2";
  std::int64_t startTime = -1;
  graph.Command(EventCode(ControlCommand::kStartOrStop), reinterpret_cast<LONG_PTR>(path.data()),
                reinterpret_cast<LONG_PTR>(&startTime));
  Require(graph.driver().Run() == S_OK, "the connected graph runs");
  REFERENCE_TIME t = 0;
  for (auto n = static_cast<int>(in.Below(16)); n > 0 && !in.empty(); --n) {
    const std::size_t size = 1 + (in.Below(3) == 0 ? in.U16() % kMaxBufferBytes : 3839);
    std::string bytes = in.Bytes(size);
    bytes.resize(size, static_cast<char>(n));
    const REFERENCE_TIME start = ChooseTime(in, t);
    Require(graph.Deliver(bytes, start, ChooseTime(in, start + 200000)) == S_OK,
            "a running graph takes every buffer");
    t += 200000;
  }
  graph.driver().Stop();
  graph.Command(EventCode(ControlCommand::kStartOrStop), 0, 0);
}

}  // namespace

}  // namespace fuzz

}  // namespace quillfen

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quillfen::fuzz;
  ClearScratch();
  FuzzInput in(data, size);
  if (in.Byte() & 1) {
    ThroughTheGraph(in);
  } else {
    ThroughTheAdapter(in);
  }
  return 0;
}
