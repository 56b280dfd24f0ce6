/*
 * Builds PCM format descriptions and runs a thread that pushes a block of bytes through one output
 * pin. The pin's Active starts the thread, Run sets runEvent_ to release it, and Inactive stops
 * and joins it. Stream does the work in between, logging each delivery under resultsLock_ so that
 * other threads can read the results while it runs. stopping_ and the two events are the only
 * other signals between the thread and the filter.
 */
#include "tools/graph/pcm_source_filter.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "tools/graph/make_filter.h"
#include "tools/graph/pcm_output_pin.h"

namespace quillfen {

namespace {

constexpr LONGLONG kUnitsPerSecond = 10000000;

}  // namespace

WAVEFORMATEX PcmWaveFormat(DWORD samplesPerSecond, WORD channels, WORD bitsPerSample) {
  WAVEFORMATEX format{};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = channels;
  format.nSamplesPerSec = samplesPerSecond;
  format.wBitsPerSample = bitsPerSample;
  // Bits round up to whole bytes: 2 channels of 20 bits give 2 * ((20 + 7) / 8) = 6 bytes a frame,
  // and at 48000 frames a second 288000 bytes a second.
  format.nBlockAlign = static_cast<WORD>(channels * ((bitsPerSample + 7) / 8));
  format.nAvgBytesPerSec = samplesPerSecond * format.nBlockAlign;
  format.cbSize = 0;
  return format;
}

CMediaType PcmMediaType(const WAVEFORMATEX& format) {
  return PcmMediaType(format, sizeof(WAVEFORMATEX));
}

CMediaType PcmMediaType(const WAVEFORMATEX& format, ULONG formatBytes) {
  CMediaType type;
  type.SetType(&MEDIATYPE_Audio);
  type.SetSubtype(&MEDIASUBTYPE_PCM);
  type.SetFormatType(&FORMAT_WaveFormatEx);
  type.SetTemporalCompression(FALSE);
  type.SetSampleSize(format.nBlockAlign);
  WAVEFORMATEX head = format;
  // A 40-byte block gets cbSize 22. With 16 bytes cbSize is 0 and the copy below stops just before
  // that field.
  head.cbSize = formatBytes > sizeof head ? static_cast<WORD>(formatBytes - sizeof head) : 0;
  BYTE* block = type.AllocFormatBuffer(formatBytes);
  if (block != nullptr) {
    std::memcpy(block, &head, std::min<std::size_t>(formatBytes, sizeof head));
  }
  return type;
}

// The source's one output pin: offers and accepts only the configured type.
class PcmSourceFilter::Pin final : public PcmOutputPin {
 public:
  Pin(PcmSourceFilter* source, HRESULT* phr)
      : PcmOutputPin("pcm source pin", source, &source->lock_, phr, source->config_.type,
                     source->config_.bufferBytes, source->config_.bufferCount),
        source_(source) {}

  HRESULT DecideAllocator(IMemInputPin* pPin, IMemAllocator** ppAlloc) override {
    if (!source_->config_.ownAllocator) return PcmOutputPin::DecideAllocator(pPin, ppAlloc);
    // The zeros are minimums that DecideBufferSize raises to the configured count and size. On
    // failure the reference is released and *ppAlloc cleared, so the caller never sees a
    // half-agreed allocator.
    ALLOCATOR_PROPERTIES props{0, 0, 1, 0};
    HRESULT hr = InitAllocator(ppAlloc);
    if (SUCCEEDED(hr)) hr = DecideBufferSize(*ppAlloc, &props);
    if (SUCCEEDED(hr)) hr = pPin->NotifyAllocator(*ppAlloc, FALSE);
    if (FAILED(hr) && *ppAlloc != nullptr) {
      (*ppAlloc)->Release();
      *ppAlloc = nullptr;
    }
    return hr;
  }
  HRESULT Active() override {
    // The base class commits the allocator first; a thread started earlier could find no buffers
    // to be had.
    const HRESULT hr = PcmOutputPin::Active();
    if (FAILED(hr)) return hr;
    return source_->StartThread();
  }
  HRESULT Inactive() override {
    // The order matters: the flag is set before the event, so a thread woken from WaitForRun sees
    // the stop. The base call then frees a thread waiting for a buffer, without which the join in
    // StopThread might never return.
    source_->stopping_.store(true);
    if (source_->runEvent_ != nullptr) SetEvent(source_->runEvent_);
    const HRESULT hr = PcmOutputPin::Inactive();  // ends a wait for a buffer
    source_->StopThread();
    return hr;
  }
  HRESULT Run(REFERENCE_TIME) override {
    if (source_->runEvent_ != nullptr) SetEvent(source_->runEvent_);
    return S_OK;
  }

 private:
  PcmSourceFilter* const source_;
};

PcmSourceFilter* PcmSourceFilter::Create(PcmSourceConfig config, HRESULT* phr) {
  // A buffer length of 0 would leave the offset in Stream standing still, so the loop would not
  // end.
  const HRESULT checked = config.bufferBytes < 1 || config.bufferCount < 1 ? E_INVALIDARG : S_OK;
  return MakeFilter<PcmSourceFilter>(checked, phr, [&](HRESULT* hr) {
    return new (std::nothrow) PcmSourceFilter(std::move(config), hr);
  });
}

PcmSourceFilter::PcmSourceFilter(PcmSourceConfig config, HRESULT* phr)
    : CBaseFilter("pcm source", nullptr, &lock_, CLSID_NULL), config_(std::move(config)) {
  pin_ = new (std::nothrow) Pin(this, phr);
  runEvent_ = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  doneEvent_ = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  if (pin_ == nullptr || runEvent_ == nullptr || doneEvent_ == nullptr) *phr = E_OUTOFMEMORY;
}

PcmSourceFilter::~PcmSourceFilter() {
  // The thread uses the pin and both events, so it must be gone before they are. After a failed
  // construction thread_ is null and this returns at once.
  StopThread();
  delete pin_;
  if (runEvent_ != nullptr) CloseHandle(runEvent_);
  if (doneEvent_ != nullptr) CloseHandle(doneEvent_);
}

CBasePin* PcmSourceFilter::GetPin(int n) { return n == 0 ? pin_ : nullptr; }

IPin* PcmSourceFilter::OutputPin() { return pin_; }

HRESULT PcmSourceFilter::StartThread() {
  if (thread_ != nullptr) return S_OK;
  // All state of the previous run is reset before the thread exists, since the new thread reads it
  // straight away.
  stopping_.store(false);
  ResetEvent(runEvent_);
  ResetEvent(doneEvent_);
  {
    std::lock_guard<std::mutex> guard(resultsLock_);
    results_.clear();
    delivered_.clear();
  }
  thread_ = CreateThread(nullptr, 0, &PcmSourceFilter::ThreadMain, this, 0, nullptr);
  return thread_ != nullptr ? S_OK : E_OUTOFMEMORY;
}

void PcmSourceFilter::StopThread() {
  if (thread_ == nullptr) return;
  stopping_.store(true);
  SetEvent(runEvent_);
  WaitForSingleObject(thread_, INFINITE);
  CloseHandle(thread_);
  thread_ = nullptr;
}

DWORD WINAPI PcmSourceFilter::ThreadMain(LPVOID self) {
  auto* source = static_cast<PcmSourceFilter*>(self);
  if (source->config_.runStream) {
    source->config_.runStream([source] { source->Stream(); });
  } else {
    source->Stream();
  }
  return 0;
}

bool PcmSourceFilter::WaitForRun() {
  // The event is manual reset and is waited on once per start, so pausing a running filter does
  // not hold the thread here again.
  if (!config_.deliverWhilePaused) WaitForSingleObject(runEvent_, INFINITE);
  return !stopping_.load();
}

void PcmSourceFilter::Stream() {
  if (!WaitForRun()) return;
  DWORD rate = config_.bytesPerSecond;
  // The byte rate lies within the first 16 bytes of the structure, so a format block without
  // cbSize will do.
  if (rate == 0 && config_.type.formattype == FORMAT_WaveFormatEx &&
      config_.type.FormatLength() >= 16) {
    rate = reinterpret_cast<const WAVEFORMATEX*>(config_.type.Format())->nAvgBytesPerSec;
  }
  const std::size_t total = config_.data.size();
  std::size_t offset = 0;
  // With 10000 bytes and 4096-byte buffers the lengths are 4096, 4096 and 1808. Empty data skips
  // the loop and goes directly to end of stream.
  while (offset < total && !stopping_.load()) {
    IMediaSample* sample = nullptr;
    HRESULT hr = pin_->GetDeliveryBuffer(&sample, nullptr, nullptr, 0);
    if (FAILED(hr)) {
      std::lock_guard<std::mutex> guard(resultsLock_);
      results_.push_back(hr);
      break;
    }
    const std::size_t length =
        std::min<std::size_t>(total - offset, static_cast<std::size_t>(config_.bufferBytes));
    BYTE* buffer = nullptr;
    sample->GetPointer(&buffer);
    std::memcpy(buffer, config_.data.data() + offset, length);
    sample->SetActualDataLength(static_cast<long>(length));
    // Times are computed from the total offset, not added up, so rounding does not accumulate and
    // each stop equals the next start. At 192000 bytes a second the first 4096-byte buffer runs
    // from firstStart to firstStart + 213333.
    if (config_.timeStamps && rate != 0) {
      REFERENCE_TIME start =
          config_.firstStart + static_cast<LONGLONG>(offset) * kUnitsPerSecond / rate;
      REFERENCE_TIME stop =
          config_.firstStart + static_cast<LONGLONG>(offset + length) * kUnitsPerSecond / rate;
      sample->SetTime(&start, &stop);
    } else {
      sample->SetTime(nullptr, nullptr);
    }
    sample->SetSyncPoint(TRUE);
    sample->SetDiscontinuity(offset == 0 ? TRUE : FALSE);
    hr = pin_->Deliver(sample);
    {
      std::lock_guard<std::mutex> guard(resultsLock_);
      results_.push_back(hr);
      // The stored pointer holds no reference, and the same one can appear again when the
      // allocator reuses a buffer.
      delivered_.push_back(sample);
    }
    sample->Release();
    offset += length;
  }
  // A failed buffer request without a stop still ends the stream downstream; a stop suppresses it.
  if (!stopping_.load()) pin_->DeliverEndOfStream();
  SetEvent(doneEvent_);
}

bool PcmSourceFilter::WaitUntilDone(DWORD milliseconds) {
  return WaitForSingleObject(doneEvent_, milliseconds) == WAIT_OBJECT_0;
}

std::vector<HRESULT> PcmSourceFilter::DeliveryResults() const {
  std::lock_guard<std::mutex> guard(resultsLock_);
  return results_;
}

std::vector<IMediaSample*> PcmSourceFilter::DeliveredSamples() const {
  std::lock_guard<std::mutex> guard(resultsLock_);
  return delivered_;
}

}  // namespace quillfen
