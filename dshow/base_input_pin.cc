/*
 * Receives samples from the upstream pin and keeps the allocator agreed for the connection.
 * CheckStreaming is the common gate for Receive and EndOfStream, and ReceiveMultiple goes through
 * the virtual Receive, so a subclass's override handles batches too. The flushing and
 * runtime-error flags feed that gate. The one allocator pointer is filled by GetAllocator or
 * NotifyAllocator, decommitted by Inactive and dropped by BreakConnect.
 */
#include "dshow/base_input_pin.h"

#include "dshow/base_filter.h"
#include "dshow/mem_allocator.h"

CBaseInputPin::CBaseInputPin(const char* objectName, CBaseFilter* filter, CCritSec* lock,
                             HRESULT* phr, LPCWSTR pinName)
    : CBasePin(objectName, filter, lock, phr, pinName, PINDIR_INPUT) {}

CBaseInputPin::~CBaseInputPin() {
  if (allocator_ != nullptr) allocator_->Release();
}

HRESULT STDMETHODCALLTYPE CBaseInputPin::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  if (riid == IID_IMemInputPin) return GetInterface(static_cast<IMemInputPin*>(this), ppv);
  return CBasePin::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT STDMETHODCALLTYPE CBaseInputPin::GetAllocator(IMemAllocator** ppAllocator) {
  if (ppAllocator == nullptr) return E_POINTER;
  CAutoLock lock(lock_);
  if (allocator_ == nullptr) {
    HRESULT hr = S_OK;
    CMemAllocator* allocator = CMemAllocator::Create(nullptr, &hr);
    if (allocator == nullptr) {
      *ppAllocator = nullptr;
      return FAILED(hr) ? hr : E_OUTOFMEMORY;
    }
    allocator_ = allocator;
    // This reference belongs to the pin; the one added below belongs to the caller. The pin's own
    // allocator is kept, so repeated calls offer the same object.
    allocator_->AddRef();
  }
  *ppAllocator = allocator_;
  allocator_->AddRef();
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CBaseInputPin::NotifyAllocator(IMemAllocator* pAllocator,
                                                         BOOL bReadOnly) {
  if (pAllocator == nullptr) return E_POINTER;
  CAutoLock lock(lock_);
  // Referenced before the old one is released, because upstream often names the very allocator
  // that GetAllocator handed out.
  pAllocator->AddRef();
  if (allocator_ != nullptr) allocator_->Release();
  allocator_ = pAllocator;
  readOnly_ = bReadOnly != FALSE;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CBaseInputPin::GetAllocatorRequirements(ALLOCATOR_PROPERTIES*) {
  return E_NOTIMPL;
}

HRESULT CBaseInputPin::CheckStreaming() {
  if (!IsConnected()) return VFW_E_NOT_CONNECTED;
  if (filter_->IsStopped()) return VFW_E_WRONG_STATE;
  // S_FALSE is a success code, so callers must compare with S_OK rather than use FAILED to notice
  // a flush. Flushing is tested before the runtime error and hides it until the flush ends.
  if (flushing_.load()) return S_FALSE;
  if (runTimeError_.load()) return VFW_E_RUNTIME_ERROR;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CBaseInputPin::Receive(IMediaSample* pSample) {
  if (pSample == nullptr) return E_POINTER;
  const HRESULT hr = CheckStreaming();
  if (hr != S_OK) return hr;
  AM_MEDIA_TYPE* changed = nullptr;
  if (pSample->GetMediaType(&changed) == S_OK && changed != nullptr) {
    // GetMediaType hands over an allocated type that the receiver must free. Copying it first lets
    // it be freed at once, whichever return follows; an invalid copy is reported as lack of
    // memory.
    const CMediaType type(*changed);
    DeleteMediaType(changed);
    if (!type.IsValid()) return E_OUTOFMEMORY;
    // Anything but S_OK refuses the type, S_FALSE included, and the pin's current type is then
    // left as it was.
    if (CheckMediaType(&type) != S_OK) return VFW_E_INVALIDMEDIATYPE;
    const HRESULT set = SetMediaType(&type);
    if (FAILED(set)) return set;
  }
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CBaseInputPin::ReceiveMultiple(IMediaSample** pSamples, long nSamples,
                                                         long* nSamplesProcessed) {
  if (pSamples == nullptr || nSamplesProcessed == nullptr) return E_POINTER;
  *nSamplesProcessed = 0;
  HRESULT hr = S_OK;
  while (*nSamplesProcessed < nSamples) {
    hr = Receive(pSamples[*nSamplesProcessed]);
    // The refused sample is not counted: with three samples and S_FALSE for the second, the count
    // is 1 and the answer S_FALSE. A count of zero or less gives S_OK with nothing processed.
    if (hr != S_OK) break;
    ++*nSamplesProcessed;
  }
  return hr;
}

HRESULT STDMETHODCALLTYPE CBaseInputPin::ReceiveCanBlock() { return S_OK; }

HRESULT STDMETHODCALLTYPE CBaseInputPin::BeginFlush() {
  flushing_.store(true);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CBaseInputPin::EndFlush() {
  flushing_.store(false);
  runTimeError_.store(false);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CBaseInputPin::EndOfStream() {
  const HRESULT hr = CheckStreaming();
  // Turns the S_FALSE of a flush into S_OK, so an end of stream that arrives while flushing is not
  // reported as an error.
  return FAILED(hr) ? hr : S_OK;
}

HRESULT CBaseInputPin::PassNotify(Quality q) {
  IQualityControl* sink = QualitySink();
  // A sink that is set takes the message alone; its answer is final and upstream is not tried,
  // even on failure.
  if (sink != nullptr) return sink->Notify(filter_, q);
  IPin* upstream = GetConnected();
  if (upstream == nullptr) return VFW_E_NOT_FOUND;
  IQualityControl* control = nullptr;
  if (FAILED(upstream->QueryInterface(IID_IQualityControl, reinterpret_cast<void**>(&control))) ||
      control == nullptr) {
    return VFW_E_NOT_FOUND;
  }
  const HRESULT hr = control->Notify(filter_, q);
  control->Release();
  return hr;
}

HRESULT CBaseInputPin::BreakConnect() {
  if (allocator_ != nullptr) {
    // Decommitted before the reference goes, since others may still hold the allocator and a
    // thread may be waiting in its GetBuffer.
    allocator_->Decommit();
    allocator_->Release();
    allocator_ = nullptr;
  }
  readOnly_ = false;
  return S_OK;
}

HRESULT CBaseInputPin::Inactive() {
  // The flags are cleared even without an allocator, so the next start does not inherit a flush or
  // an error.
  runTimeError_.store(false);
  flushing_.store(false);
  if (allocator_ == nullptr) return S_OK;
  return allocator_->Decommit();
}
