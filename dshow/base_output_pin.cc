/*
 * Sends samples and stream notices to the connected input pin, and settles which allocator
 * supplies the buffers. CompleteConnect obtains the peer's IMemInputPin and has DecideAllocator
 * choose; Active then commits the allocator, after which GetDeliveryBuffer and Deliver can move
 * data. Samples travel through the stored IMemInputPin, while end of stream, flushes and new
 * segments go through the peer's IPin. BreakConnect undoes the connection by dropping both held
 * pointers.
 */
#include "dshow/base_output_pin.h"

#include "dshow/base_filter.h"
#include "dshow/mem_allocator.h"

CBaseOutputPin::CBaseOutputPin(const char* objectName, CBaseFilter* filter, CCritSec* lock,
                               HRESULT* phr, LPCWSTR pinName)
    : CBasePin(objectName, filter, lock, phr, pinName, PINDIR_OUTPUT) {}

CBaseOutputPin::~CBaseOutputPin() {
  if (allocator_ != nullptr) allocator_->Release();
  if (inputPin_ != nullptr) inputPin_->Release();
}

void CBaseOutputPin::SetAllocator(IMemAllocator* allocator) {
  // The order allows the same allocator to be set again: it gains a reference before losing the
  // old one. Null just drops the current allocator.
  if (allocator != nullptr) allocator->AddRef();
  if (allocator_ != nullptr) allocator_->Release();
  allocator_ = allocator;
}

HRESULT CBaseOutputPin::CompleteConnect(IPin* receivePin) {
  IMemInputPin* input = nullptr;
  HRESULT hr = receivePin->QueryInterface(IID_IMemInputPin, reinterpret_cast<void**>(&input));
  if (FAILED(hr) || input == nullptr) return E_NOINTERFACE;
  if (inputPin_ != nullptr) inputPin_->Release();
  // The reference from QueryInterface is kept by the member and given back in BreakConnect, the
  // destructor or the failure path below.
  inputPin_ = input;
  IMemAllocator* allocator = nullptr;
  hr = DecideAllocator(inputPin_, &allocator);
  if (FAILED(hr)) {
    inputPin_->Release();
    inputPin_ = nullptr;
    return hr;
  }
  SetAllocator(allocator);
  // DecideAllocator returned a reference and SetAllocator took its own, so the local one is given
  // up here. An override of DecideAllocator must likewise return a counted, non-null allocator on
  // success.
  allocator->Release();
  return S_OK;
}

HRESULT CBaseOutputPin::BreakConnect() {
  if (allocator_ != nullptr) {
    // Decommit lets go of a thread waiting in GetBuffer; releasing alone would not, as the input
    // pin may hold the same allocator.
    allocator_->Decommit();
    allocator_->Release();
    allocator_ = nullptr;
  }
  if (inputPin_ != nullptr) {
    inputPin_->Release();
    inputPin_ = nullptr;
  }
  return S_OK;
}

HRESULT CBaseOutputPin::DecideAllocator(IMemInputPin* pPin, IMemAllocator** ppAlloc) {
  *ppAlloc = nullptr;
  ALLOCATOR_PROPERTIES props{0, 0, 0, 0};
  // Requirements are advice; a pin that has none answers E_NOTIMPL.
  pPin->GetAllocatorRequirements(&props);
  // An alignment of 1 means no constraint. Zero, left by a peer that states no requirements, is
  // not a usable alignment.
  if (props.cbAlign == 0) props.cbAlign = 1;

  IMemAllocator* allocator = nullptr;
  HRESULT hr = pPin->GetAllocator(&allocator);
  if (SUCCEEDED(hr) && allocator != nullptr) {
    // The size is decided before the peer is notified, so the input pin is told only of an
    // allocator whose buffers are already settled. If either step fails, this allocator is
    // released and the pin's own is tried.
    hr = DecideBufferSize(allocator, &props);
    if (SUCCEEDED(hr)) hr = pPin->NotifyAllocator(allocator, FALSE);
    if (SUCCEEDED(hr)) {
      *ppAlloc = allocator;
      return S_OK;
    }
    allocator->Release();
    allocator = nullptr;
  }

  // Downstream offers none (or refused its own): use one of ours.
  hr = InitAllocator(&allocator);
  if (FAILED(hr)) return hr;
  // The second attempt repeats the same two steps, but its failure is final and fails the
  // connection. On success the reference from InitAllocator passes to the caller.
  hr = DecideBufferSize(allocator, &props);
  if (SUCCEEDED(hr)) hr = pPin->NotifyAllocator(allocator, FALSE);
  if (FAILED(hr)) {
    allocator->Release();
    return hr;
  }
  *ppAlloc = allocator;
  return S_OK;
}

HRESULT CBaseOutputPin::InitAllocator(IMemAllocator** ppAlloc) {
  HRESULT hr = S_OK;
  CMemAllocator* allocator = CMemAllocator::Create(nullptr, &hr);
  if (allocator == nullptr) {
    *ppAlloc = nullptr;
    return FAILED(hr) ? hr : E_OUTOFMEMORY;
  }
  *ppAlloc = allocator;
  // The caller's reference; DecideAllocator releases it on failure or passes it on.
  allocator->AddRef();
  return S_OK;
}

HRESULT CBaseOutputPin::Active() {
  // A connected pin without an allocator cannot stream, and this failure makes the filter's Pause
  // fail. Inactive treats the same case as nothing to do.
  if (allocator_ == nullptr) return VFW_E_NO_ALLOCATOR;
  return allocator_->Commit();
}

HRESULT CBaseOutputPin::Inactive() {
  if (allocator_ == nullptr) return S_OK;
  return allocator_->Decommit();
}

// End of stream and flushes travel downstream and so arrive at input pins. To send them on from
// here, use the Deliver methods below, which call the peer.
HRESULT STDMETHODCALLTYPE CBaseOutputPin::EndOfStream() { return E_UNEXPECTED; }

HRESULT STDMETHODCALLTYPE CBaseOutputPin::BeginFlush() { return E_UNEXPECTED; }

HRESULT STDMETHODCALLTYPE CBaseOutputPin::EndFlush() { return E_UNEXPECTED; }

HRESULT CBaseOutputPin::GetDeliveryBuffer(IMediaSample** ppSample, REFERENCE_TIME* pStartTime,
                                          REFERENCE_TIME* pEndTime, DWORD dwFlags) {
  if (ppSample == nullptr) return E_POINTER;
  *ppSample = nullptr;
  IMemAllocator* allocator = allocator_;
  if (allocator == nullptr) return VFW_E_NO_ALLOCATOR;
  // May block until a buffer is free, and fails once the allocator is decommitted, which is how
  // stopping ends the wait.
  return allocator->GetBuffer(ppSample, pStartTime, pEndTime, dwFlags);
}

HRESULT CBaseOutputPin::Deliver(IMediaSample* pSample) {
  IMemInputPin* input = inputPin_;
  if (input == nullptr) return VFW_E_NOT_CONNECTED;
  // The peer's answer is returned unchanged. S_FALSE, given while it flushes, means the sample was
  // not taken, so a sender should stop on anything but S_OK.
  return input->Receive(pSample);
}

HRESULT CBaseOutputPin::DeliverEndOfStream() {
  IPin* peer = GetConnected();
  if (peer == nullptr) return VFW_E_NOT_CONNECTED;
  return peer->EndOfStream();
}

HRESULT CBaseOutputPin::DeliverBeginFlush() {
  IPin* peer = GetConnected();
  if (peer == nullptr) return VFW_E_NOT_CONNECTED;
  return peer->BeginFlush();
}

HRESULT CBaseOutputPin::DeliverEndFlush() {
  IPin* peer = GetConnected();
  if (peer == nullptr) return VFW_E_NOT_CONNECTED;
  return peer->EndFlush();
}

HRESULT CBaseOutputPin::DeliverNewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop,
                                          double dRate) {
  IPin* peer = GetConnected();
  if (peer == nullptr) return VFW_E_NOT_CONNECTED;
  return peer->NewSegment(tStart, tStop, dRate);
}
