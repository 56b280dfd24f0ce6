#include "tools/graph/host_pcm_source.h"

#include <cstring>
#include <new>

#include "tools/graph/make_filter.h"
#include "tools/graph/pcm_output_pin.h"

namespace quillfen {

class HostPcmSource::Pin final : public PcmOutputPin {
 public:
  Pin(HostPcmSource* source, HRESULT* phr)
      : PcmOutputPin("host pcm source pin", source, &source->lock_, phr, source->type_,
                     source->maxBufferBytes_, source->bufferCount_),
        source_(source) {}

  HRESULT Active() override {
    source_->first_ = true;
    return PcmOutputPin::Active();
  }

 private:
  HostPcmSource* const source_;
};

HostPcmSource* HostPcmSource::Create(const CMediaType& type, long maxBufferBytes, long bufferCount,
                                     HRESULT* phr) {
  const HRESULT checked = maxBufferBytes >= 1 && bufferCount >= 1 ? S_OK : E_INVALIDARG;
  return MakeFilter<HostPcmSource>(checked, phr, [&](HRESULT* hr) {
    return new (std::nothrow) HostPcmSource(type, maxBufferBytes, bufferCount, hr);
  });
}

HostPcmSource::HostPcmSource(const CMediaType& type, long maxBufferBytes, long bufferCount,
                             HRESULT* phr)
    : CBaseFilter("host pcm source", nullptr, &lock_, CLSID_NULL),
      type_(type),
      maxBufferBytes_(maxBufferBytes),
      bufferCount_(bufferCount) {
  pin_ = new (std::nothrow) Pin(this, phr);
  if (pin_ == nullptr || !type_.IsValid()) *phr = E_OUTOFMEMORY;
}

HostPcmSource::~HostPcmSource() { delete pin_; }

CBasePin* HostPcmSource::GetPin(int n) { return n == 0 ? pin_ : nullptr; }

IPin* HostPcmSource::OutputPin() { return pin_; }

HRESULT HostPcmSource::Deliver(const BYTE* data, long length, REFERENCE_TIME start,
                               REFERENCE_TIME stop) {
  if (data == nullptr) return E_POINTER;
  if (length < 1 || length > maxBufferBytes_) return E_INVALIDARG;
  if (!pin_->IsConnected()) return VFW_E_NOT_CONNECTED;
  IMediaSample* sample = nullptr;
  HRESULT hr = pin_->GetDeliveryBuffer(&sample, nullptr, nullptr, 0);
  if (FAILED(hr)) return hr;
  BYTE* buffer = nullptr;
  hr = sample->GetPointer(&buffer);
  if (SUCCEEDED(hr) && (buffer == nullptr || sample->GetSize() < length)) hr = E_FAIL;
  if (SUCCEEDED(hr)) {
    std::memcpy(buffer, data, static_cast<std::size_t>(length));
    hr = sample->SetActualDataLength(length);
  }
  if (SUCCEEDED(hr)) hr = sample->SetTime(&start, &stop);
  if (SUCCEEDED(hr)) {
    sample->SetSyncPoint(TRUE);
    sample->SetDiscontinuity(first_ ? TRUE : FALSE);
    first_ = false;
    hr = pin_->Deliver(sample);
  }
  sample->Release();
  return hr;
}

HRESULT HostPcmSource::EndOfStream() {
  if (!pin_->IsConnected()) return VFW_E_NOT_CONNECTED;
  return pin_->DeliverEndOfStream();
}

}  // namespace quillfen
