/*
 * Pushes bytes supplied by the host into a filter graph through a single output pin. While
 * connecting, the pin reads the media type and buffer limits stored in the filter, so Deliver can
 * later count on buffers of the agreed size. The pin and the filter share first_: activation sets
 * it, and Deliver uses it to mark the first buffer as a discontinuity.
 */
#include "tools/graph/host_pcm_source.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "tools/graph/make_filter.h"

namespace quillfen {

class HostPcmSource::Pin final : public CBaseOutputPin {
 public:
  Pin(HostPcmSource* source, HRESULT* phr)
      : CBaseOutputPin("host pcm source pin", source, &source->lock_, phr, L"Output"),
        source_(source) {}

  HRESULT CheckMediaType(const CMediaType* type) override {
    // S_FALSE is a refusal although SUCCEEDED accepts it, so the result has to be compared with
    // S_OK.
    return *type == source_->type_ ? S_OK : S_FALSE;
  }
  HRESULT GetMediaType(int position, CMediaType* type) override {
    if (position < 0) return E_INVALIDARG;
    if (position > 0) return VFW_S_NO_MORE_ITEMS;
    *type = source_->type_;
    return type->IsValid() ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp) override {
    ALLOCATOR_PROPERTIES request = *pProp;
    // The larger wish wins field by field: a request for 4 buffers of 1000 bytes, with 2 of 4096
    // wanted here, becomes 4 of 4096.
    request.cBuffers = std::max(request.cBuffers, source_->bufferCount_);
    request.cbBuffer = std::max(request.cbBuffer, source_->maxBufferBytes_);
    request.cbAlign = std::max(request.cbAlign, 1L);
    request.cbPrefix = std::max(request.cbPrefix, 0L);
    ALLOCATOR_PROPERTIES actual{0, 0, 0, 0};
    const HRESULT hr = pAlloc->SetProperties(&request, &actual);
    if (FAILED(hr)) return hr;
    // The allocator may grant less than requested; a smaller buffer could not hold the longest
    // piece Deliver accepts.
    return actual.cbBuffer >= source_->maxBufferBytes_ ? S_OK : E_FAIL;
  }
  HRESULT Active() override {
    source_->first_ = true;
    return CBaseOutputPin::Active();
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
  // MakeFilter sees this failure and deletes the filter, whose destructor copes with a null pin_.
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
  // From here on a failure skips the later steps instead of returning, so that the sample is
  // always released below.
  if (SUCCEEDED(hr) && (buffer == nullptr || sample->GetSize() < length)) hr = E_FAIL;
  if (SUCCEEDED(hr)) {
    std::memcpy(buffer, data, static_cast<std::size_t>(length));
    hr = sample->SetActualDataLength(length);
  }
  if (SUCCEEDED(hr)) hr = sample->SetTime(&start, &stop);
  if (SUCCEEDED(hr)) {
    sample->SetSyncPoint(TRUE);
    sample->SetDiscontinuity(first_ ? TRUE : FALSE);
    // Cleared before the delivery, so a refused buffer still uses up the mark, while a failure in
    // an earlier step keeps it for the next piece.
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
