/*
 * Runs a buffer through a filter whose two sides share a media type, copying only when the pins
 * hold different allocators. Connecting settles the type and the buffers: CompleteConnect has the
 * opposite pin reconnected where needed, and DecideBufferSize sizes an allocator for the output
 * side. While streaming, Receive takes a sample, has Copy move it into an output buffer if
 * necessary, calls the derived class's one-argument Transform and delivers the result.
 */
#include "dshow/trans_in_place_filter.h"

#include <cstddef>
#include <cstring>

#include "dshow/sample_properties.h"
#include "dshow/trans_in_place_input_pin.h"
#include "dshow/trans_in_place_output_pin.h"

CTransInPlaceFilter::CTransInPlaceFilter(const char* objectName, LPUNKNOWN outer, REFCLSID clsid,
                                         HRESULT*, bool modifiesData)
    : CTransformFilter(objectName, outer, clsid), modifiesData_(modifiesData) {}

bool CTransInPlaceFilter::CreatePins() {
  return MakePins<CTransInPlaceInputPin, CTransInPlaceOutputPin>(this, "in-place input pin",
                                                                 "in-place output pin");
}

// The cast relies on CreatePins making both pins with exactly these types; an override that makes
// others would break it.
CTransInPlaceInputPin* CTransInPlaceFilter::InPlaceInputPin() const {
  return static_cast<CTransInPlaceInputPin*>(input_);
}

CTransInPlaceOutputPin* CTransInPlaceFilter::InPlaceOutputPin() const {
  return static_cast<CTransInPlaceOutputPin*>(output_);
}

HRESULT CTransInPlaceFilter::Transform(IMediaSample*, IMediaSample*) { return E_UNEXPECTED; }

HRESULT CTransInPlaceFilter::CheckTransform(const CMediaType*, const CMediaType*) { return S_OK; }

HRESULT CTransInPlaceFilter::GetMediaType(int, CMediaType*) { return E_UNEXPECTED; }

HRESULT CTransInPlaceFilter::DecideBufferSize(IMemAllocator* pAllocator,
                                              ALLOCATOR_PROPERTIES* pProp) {
  // The caller's figures count only while the input side has no connection or no allocator;
  // otherwise GetProperties below replaces them.
  ALLOCATOR_PROPERTIES request = *pProp;
  IMemAllocator* inputAllocator = input_ != nullptr ? input_->Allocator() : nullptr;
  if (input_ != nullptr && input_->IsConnected() && inputAllocator != nullptr) {
    // Every received buffer must fit into one of ours when it is copied.
    const HRESULT hr = inputAllocator->GetProperties(&request);
    if (FAILED(hr)) return hr;
  }
  // Raises an empty request to a usable one: 0 buffers of 0 bytes with alignment 0 becomes 1
  // buffer of 1 byte with alignment 1.
  if (request.cBuffers < 1) request.cBuffers = 1;
  if (request.cbBuffer < 1) request.cbBuffer = 1;
  if (request.cbAlign < 1) request.cbAlign = 1;
  if (request.cbPrefix < 0) request.cbPrefix = 0;
  ALLOCATOR_PROPERTIES actual{0, 0, 0, 0};
  const HRESULT hr = pAllocator->SetProperties(&request, &actual);
  if (FAILED(hr)) return hr;
  // SetProperties may succeed yet grant less than was asked, and smaller buffers could not hold a
  // copied input sample.
  if (actual.cBuffers < 1 || actual.cbBuffer < request.cbBuffer) return E_FAIL;
  return S_OK;
}

HRESULT CTransInPlaceFilter::CompleteConnect(PIN_DIRECTION direction, IPin*) {
  // The flag is set only around the ReconnectPin calls below, so a connection completed within one
  // ends here instead of bouncing between the pins.
  if (Graph() == nullptr || reconnecting_) return S_OK;  // nothing to reconnect through
  HRESULT hr = S_OK;
  if (direction == PINDIR_OUTPUT) {
    if (input_ != nullptr && input_->IsConnected()) {
      reconnecting_ = true;
      hr = ReconnectPin(input_);
      reconnecting_ = false;
    }
  } else if (output_ != nullptr && output_->IsConnected() &&
             input_->CurrentMediaType() != output_->CurrentMediaType()) {
    reconnecting_ = true;
    hr = ReconnectPin(output_);
    reconnecting_ = false;
  }
  return hr;
}

bool CTransInPlaceFilter::UsingDifferentAllocators() const {
  if (input_ == nullptr || output_ == nullptr) return false;
  return input_->Allocator() != output_->Allocator();
}

IMediaSample* CTransInPlaceFilter::Copy(IMediaSample* source, HRESULT* phr) {
  IMediaSample* out = nullptr;
  *phr = output_->GetDeliveryBuffer(&out, nullptr, nullptr, 0);
  if (FAILED(*phr)) return nullptr;
  const long length = source->GetActualDataLength();
  BYTE* from = nullptr;
  BYTE* to = nullptr;
  // A length of 5000 against a buffer of 4096 ends here, before the memcpy. Each failure from here
  // on must release the buffer, as the caller gets null.
  if (length < 0 || length > out->GetSize()) {
    out->Release();
    *phr = VFW_E_BUFFER_OVERFLOW;
    return nullptr;
  }
  if (FAILED(source->GetPointer(&from)) || FAILED(out->GetPointer(&to))) {
    out->Release();
    *phr = E_POINTER;
    return nullptr;
  }
  if (length > 0) std::memcpy(to, from, static_cast<std::size_t>(length));
  out->SetActualDataLength(length);
  quillfen::CopySampleProperties(source, out);
  // A change of type that the received buffer announces goes with its copy.
  AM_MEDIA_TYPE* type = nullptr;
  if (source->GetMediaType(&type) == S_OK && type != nullptr) {
    out->SetMediaType(type);
    DeleteMediaType(type);
  }
  *phr = S_OK;
  return out;
}

namespace {

// True for a sample of a control stream, which carries no media data.
bool IsControlSample(IMediaSample* sample) {
  IMediaSample2* sample2 = nullptr;
  if (FAILED(sample->QueryInterface(IID_IMediaSample2, reinterpret_cast<void**>(&sample2))) ||
      sample2 == nullptr) {
    return false;
  }
  AM_SAMPLE2_PROPERTIES props{};
  // Asks only for the leading part of the structure, up to and including dwStreamId: offset 32
  // plus 4 makes 36 bytes.
  const DWORD wanted = offsetof(AM_SAMPLE2_PROPERTIES, dwStreamId) + sizeof(DWORD);
  const bool control = SUCCEEDED(sample2->GetProperties(wanted, reinterpret_cast<BYTE*>(&props))) &&
                       props.dwStreamId != AM_STREAM_MEDIA;
  sample2->Release();
  return control;
}

}  // namespace

HRESULT CTransInPlaceFilter::Receive(IMediaSample* pSample) {
  // Tested before the allocators are compared, so control samples are neither copied nor handed to
  // Transform.
  if (IsControlSample(pSample)) return output_->Deliver(pSample);
  HRESULT hr = S_OK;
  IMediaSample* copy = nullptr;
  if (UsingDifferentAllocators()) {
    copy = Copy(pSample, &hr);
    if (copy == nullptr) return hr;
    pSample = copy;
  }
  hr = Transform(pSample);
  if (hr == S_OK) {
    hr = output_->Deliver(pSample);
  } else if (hr == S_FALSE) {
    sampleSkipped_ = true;  // dropped on purpose, not an error
    hr = S_OK;
  } else {
    AbortStream(hr);
  }
  // Drops only the reference that Copy returned; the received sample stays the caller's to
  // release.
  if (copy != nullptr) copy->Release();
  return hr;
}
