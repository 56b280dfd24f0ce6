// A trivial in-place filter for the framework's tests: accepts FORMAT_WaveFormatEx types,
// counts its hooks and its pins' connections, and answers Transform as told. It hands its pins
// a quality sink of its own at the start of streaming, as a real filter would.
#ifndef QUILLFEN_TESTS_DSHOW_TEST_IN_PLACE_FILTER_H_
#define QUILLFEN_TESTS_DSHOW_TEST_IN_PLACE_FILTER_H_

#include <atomic>
#include <mutex>
#include <vector>

#include "dshow/trans_in_place_filter.h"
#include "dshow/transform_input_pin.h"
#include "dshow/transform_output_pin.h"
#include "platform/platform.h"

namespace quillfen {

inline constexpr CLSID kTestFilterClsid{
    0x1D2C3B4A, 0x5E6F, 0x4A7B, {0x8C, 0x9D, 0xAE, 0xBF, 0xC0, 0xD1, 0xE2, 0xF3}};

// Records the quality messages it is told about. Not reference counted (owned by the filter).
class RecordingQualitySink final : public IQualityControl {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (ppv == nullptr) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IQualityControl) {
      *ppv = static_cast<IQualityControl*>(this);
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE Notify(IBaseFilter* pSelf, Quality q) override {
    std::lock_guard<std::mutex> guard(lock_);
    senders_.push_back(pSelf);
    messages_.push_back(q);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetSink(IQualityControl*) override { return S_OK; }

  std::vector<Quality> Messages() const {
    std::lock_guard<std::mutex> guard(lock_);
    return messages_;
  }
  std::vector<IBaseFilter*> Senders() const {
    std::lock_guard<std::mutex> guard(lock_);
    return senders_;
  }

 private:
  mutable std::mutex lock_;
  std::vector<Quality> messages_;
  std::vector<IBaseFilter*> senders_;
};

class TestInPlaceFilter final : public CTransInPlaceFilter {
 public:
  // With one reference for the caller (the non-delegating one when aggregated).
  static TestInPlaceFilter* Create(LPUNKNOWN outer, HRESULT* phr, bool modifiesData = true) {
    auto* filter = new TestInPlaceFilter(outer, phr, modifiesData);
    filter->NonDelegatingAddRef();
    return filter;
  }

  HRESULT CheckInputType(const CMediaType* type) override {
    return *type->FormatType() == FORMAT_WaveFormatEx ? S_OK : E_INVALIDARG;
  }
  HRESULT Transform(IMediaSample* sample) override {
    transforms.fetch_add(1);
    std::lock_guard<std::mutex> guard(lock_);
    transformed_.push_back(sample);
    return transformAnswer.load();
  }
  HRESULT StartStreaming() override {
    starts.fetch_add(1);
    if (FAILED(startAnswer.load())) return startAnswer.load();
    if (output_ != nullptr) output_->SetSink(&quality);
    if (input_ != nullptr) input_->SetSink(&quality);
    return S_OK;
  }
  HRESULT StopStreaming() override {
    stops.fetch_add(1);
    return S_OK;
  }
  HRESULT AlterQuality(Quality q) override {
    alterQualityCalls.fetch_add(1);
    return CTransInPlaceFilter::AlterQuality(q);
  }
  HRESULT CompleteConnect(PIN_DIRECTION direction, IPin* pReceivePin) override {
    (direction == PINDIR_INPUT ? inputConnections : outputConnections).fetch_add(1);
    return CTransInPlaceFilter::CompleteConnect(direction, pReceivePin);
  }

  std::vector<IMediaSample*> Transformed() const {
    std::lock_guard<std::mutex> guard(lock_);
    return transformed_;
  }

  std::atomic<HRESULT> transformAnswer{S_OK};
  std::atomic<HRESULT> startAnswer{S_OK};
  std::atomic<int> transforms{0};
  std::atomic<int> starts{0};
  std::atomic<int> stops{0};
  std::atomic<int> alterQualityCalls{0};
  // Connections completed on each side; one more than the test made is a reconnection.
  std::atomic<int> inputConnections{0};
  std::atomic<int> outputConnections{0};
  RecordingQualitySink quality;

 private:
  TestInPlaceFilter(LPUNKNOWN outer, HRESULT* phr, bool modifiesData)
      : CTransInPlaceFilter("test in-place filter", outer, kTestFilterClsid, phr, modifiesData) {}

  mutable std::mutex lock_;
  std::vector<IMediaSample*> transformed_;
};

}  // namespace quillfen

#endif  // QUILLFEN_TESTS_DSHOW_TEST_IN_PLACE_FILTER_H_
