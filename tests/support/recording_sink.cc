/*
 * Plays the renderer at the end of a test graph. The graph calls the pin, which gives the
 * configured answers, passes most calls on to the base class and notes what arrived; the test
 * thread reads copies back through the getters. The records and counters are guarded by
 * recordLock_, apart from the filter's own lock_. Three manual-reset events do the signalling
 * between threads: sample received, end of stream, and stopped.
 */
#include "tests/support/recording_sink.h"

#include <new>
#include <utility>

#include "tools/graph/make_filter.h"

namespace quillfen {

namespace qf_test {

// The sink's one input pin.
class RecordingSink::Pin final : public CBaseInputPin {
 public:
  Pin(RecordingSink* sink, HRESULT* phr)
      : CBaseInputPin("recording sink pin", sink, &sink->lock_, phr, L"Input"), sink_(sink) {}

  HRESULT CheckMediaType(const CMediaType* type) override {
    return sink_->config_.accept ? sink_->config_.accept(*type) : S_OK;
  }
  // Walks the offered list by index: with two types, positions 0 and 1 return them and position 2
  // ends the enumeration.
  HRESULT GetMediaType(int position, CMediaType* type) override {
    if (position < 0) return E_INVALIDARG;
    if (static_cast<std::size_t>(position) >= sink_->config_.offered.size()) {
      return VFW_S_NO_MORE_ITEMS;
    }
    *type = sink_->config_.offered[static_cast<std::size_t>(position)];
    return type->IsValid() ? S_OK : E_OUTOFMEMORY;
  }

  HRESULT STDMETHODCALLTYPE GetAllocator(IMemAllocator** ppAllocator) override {
    if (ppAllocator == nullptr) return E_POINTER;
    if (!sink_->config_.offerAllocator) {
      *ppAllocator = nullptr;
      return VFW_E_NO_ALLOCATOR;
    }
    const HRESULT hr = CBaseInputPin::GetAllocator(ppAllocator);
    // Only the first allocator handed out on a connection is remembered, so a later call cannot
    // change what NotifyAllocator compares against.
    if (SUCCEEDED(hr) && own_ == nullptr) own_ = *ppAllocator;
    return hr;
  }
  HRESULT STDMETHODCALLTYPE NotifyAllocator(IMemAllocator* pAllocator, BOOL bReadOnly) override {
    // While own_ is null, before a successful GetAllocator, this refuses every non-null allocator.
    if (sink_->config_.refuseForeignAllocator && pAllocator != own_) return E_FAIL;
    return CBaseInputPin::NotifyAllocator(pAllocator, bReadOnly);
  }
  HRESULT Active() override {
    // Cleared before the pin goes active; were it still set, blockUntilStopped would not hold the
    // first Receive.
    ResetEvent(sink_->stoppedEvent_);
    return CBaseInputPin::Active();
  }
  HRESULT Inactive() override {
    SetEvent(sink_->stoppedEvent_);  // before taking anything: a held Receive goes now
    return CBaseInputPin::Inactive();
  }
  HRESULT BreakConnect() override {
    // The pointer carries no reference, so after a disconnect the address may be reused and must
    // not match on the next connection.
    own_ = nullptr;
    return CBaseInputPin::BreakConnect();
  }

  HRESULT STDMETHODCALLTYPE Receive(IMediaSample* pSample) override {
    // The base class decides first. Anything but S_OK, such as the S_FALSE of a flush, goes back
    // upstream without being recorded, counted or signalled.
    const HRESULT hr = CBaseInputPin::Receive(pSample);
    if (hr != S_OK) return hr;
    sink_->Record(pSample);
    // Set after Record, so a test woken by WaitForReceive already finds the sample counted.
    SetEvent(sink_->receivedEvent_);
    // Only Inactive sets this event, so a flush does not end the hold. recordLock_ is free by now
    // and the getters keep working meanwhile.
    if (sink_->config_.blockUntilStopped) WaitForSingleObject(sink_->stoppedEvent_, INFINITE);
    return sink_->config_.receiveAnswer;
  }
  // Counts and signals without calling the base class; a test learns of the end through
  // WaitForEndOfStream or EndOfStreamCount.
  HRESULT STDMETHODCALLTYPE EndOfStream() override {
    {
      std::lock_guard<std::mutex> guard(sink_->recordLock_);
      ++sink_->eosCount_;
    }
    SetEvent(sink_->eosEvent_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE BeginFlush() override {
    {
      // The inner scope releases recordLock_ before the base class runs, so the two never nest
      // locks here.
      std::lock_guard<std::mutex> guard(sink_->recordLock_);
      ++sink_->beginFlushCount_;
    }
    return CBaseInputPin::BeginFlush();
  }
  HRESULT STDMETHODCALLTYPE EndFlush() override {
    {
      std::lock_guard<std::mutex> guard(sink_->recordLock_);
      ++sink_->endFlushCount_;
    }
    return CBaseInputPin::EndFlush();
  }
  HRESULT STDMETHODCALLTYPE NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop,
                                       double dRate) override {
    {
      std::lock_guard<std::mutex> guard(sink_->recordLock_);
      sink_->segments_.push_back({tStart, tStop, dRate});
    }
    return CBaseInputPin::NewSegment(tStart, tStop, dRate);
  }

 private:
  RecordingSink* const sink_;
  IMemAllocator* own_ = nullptr;  // the allocator this pin made, compare only
};

RecordingSink* RecordingSink::Create(RecordingSinkConfig config, HRESULT* phr) {
  return MakeFilter<RecordingSink>(S_OK, phr, [&](HRESULT* hr) {
    return new (std::nothrow) RecordingSink(std::move(config), hr);
  });
}

// The base class is handed the address of lock_ before that member is constructed, so its
// constructor may store the pointer but not lock it.
RecordingSink::RecordingSink(RecordingSinkConfig config, HRESULT* phr)
    : CBaseFilter("recording sink", nullptr, &lock_, CLSID_NULL), config_(std::move(config)) {
  pin_ = new (std::nothrow) Pin(this, phr);
  eosEvent_ = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  receivedEvent_ = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  // Starts set because a new filter is stopped; the other two start clear.
  stoppedEvent_ = CreateEvent(nullptr, TRUE, TRUE, nullptr);
  // A partly built sink can still be destroyed: the destructor checks each handle, and deleting a
  // null pin does nothing.
  if (pin_ == nullptr || eosEvent_ == nullptr || receivedEvent_ == nullptr ||
      stoppedEvent_ == nullptr) {
    *phr = E_OUTOFMEMORY;
  }
}

RecordingSink::~RecordingSink() {
  // The pin goes while lock_, which it was given at construction, still exists; members are
  // destroyed after this body.
  delete pin_;
  if (eosEvent_ != nullptr) CloseHandle(eosEvent_);
  if (receivedEvent_ != nullptr) CloseHandle(receivedEvent_);
  if (stoppedEvent_ != nullptr) CloseHandle(stoppedEvent_);
}

CBasePin* RecordingSink::GetPin(int n) { return n == 0 ? pin_ : nullptr; }

IPin* RecordingSink::InputPin() { return pin_; }

void RecordingSink::Record(IMediaSample* sample) {
  ReceivedSample received;
  received.identity = sample;
  sample->GetPointer(&received.pointer);
  received.length = sample->GetActualDataLength();
  received.timeResult = sample->GetTime(&received.start, &received.stop);
  // The flag queries answer "no" with S_FALSE, itself a success code, so only a comparison with
  // S_OK tells the two apart.
  received.syncPoint = sample->IsSyncPoint() == S_OK;
  received.discontinuity = sample->IsDiscontinuity() == S_OK;
  received.preroll = sample->IsPreroll() == S_OK;
  std::lock_guard<std::mutex> guard(recordLock_);
  ++sampleCount_;
  // The count is already raised here. With recordData false, samples_ stays empty altogether
  // rather than gaining entries without data.
  if (!config_.recordData) return;
  if (received.pointer != nullptr && received.length > 0) {
    received.data.assign(received.pointer, received.pointer + received.length);
  }
  samples_.push_back(std::move(received));
}

HRESULT RecordingSink::SendQuality(Quality q) {
  IPin* upstream = pin_->GetConnected();
  if (upstream == nullptr) return VFW_E_NOT_CONNECTED;
  IQualityControl* control = nullptr;
  if (FAILED(upstream->QueryInterface(IID_IQualityControl, reinterpret_cast<void**>(&control))) ||
      control == nullptr) {
    return E_NOINTERFACE;
  }
  // Passes this filter as the sender. The interface came from QueryInterface and is released
  // below, while `upstream` is only borrowed.
  const HRESULT hr = control->Notify(this, q);
  control->Release();
  return hr;
}

// The event stays set until Clear(), so an end of stream that came earlier satisfies the wait at
// once.
bool RecordingSink::WaitForEndOfStream(DWORD milliseconds) {
  return WaitForSingleObject(eosEvent_, milliseconds) == WAIT_OBJECT_0;
}

// After one sample this returns at once until Clear() is called; it does not wait for the next
// sample.
bool RecordingSink::WaitForReceive(DWORD milliseconds) {
  return WaitForSingleObject(receivedEvent_, milliseconds) == WAIT_OBJECT_0;
}

std::vector<ReceivedSample> RecordingSink::Samples() const {
  std::lock_guard<std::mutex> guard(recordLock_);
  return samples_;
}

long RecordingSink::SampleCount() const {
  std::lock_guard<std::mutex> guard(recordLock_);
  return sampleCount_;
}

long RecordingSink::EndOfStreamCount() const {
  std::lock_guard<std::mutex> guard(recordLock_);
  return eosCount_;
}

long RecordingSink::BeginFlushCount() const {
  std::lock_guard<std::mutex> guard(recordLock_);
  return beginFlushCount_;
}

long RecordingSink::EndFlushCount() const {
  std::lock_guard<std::mutex> guard(recordLock_);
  return endFlushCount_;
}

std::vector<SegmentNotice> RecordingSink::Segments() const {
  std::lock_guard<std::mutex> guard(recordLock_);
  return segments_;
}

CMediaType RecordingSink::ConnectionType() const {
  // The connection belongs to the filter's lock, not recordLock_; holding it keeps the check and
  // the copy of the type consistent.
  CAutoLock lock(&lock_);
  return pin_->IsConnected() ? pin_->CurrentMediaType() : CMediaType();
}

// Leaves stoppedEvent_ alone, since that follows the filter's state and not the records.
void RecordingSink::Clear() {
  std::lock_guard<std::mutex> guard(recordLock_);
  samples_.clear();
  sampleCount_ = eosCount_ = beginFlushCount_ = endFlushCount_ = 0;
  segments_.clear();
  ResetEvent(eosEvent_);
  ResetEvent(receivedEvent_);
}

}  // namespace qf_test

}  // namespace quillfen
