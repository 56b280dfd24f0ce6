/*
 * Cuts one block of memory into evenly spaced buffers and lends them out as samples. SetProperties
 * stores the sizes, Commit builds the set, GetBuffer moves a sample from free_ to the caller, and
 * ReleaseBuffer puts it back. lock_ guards this state, but waiting on freed_ happens outside it,
 * since a release needs the lock to wake anyone. After a Decommit, whichever of Decommit and
 * ReleaseBuffer finds outstanding_ at 0 frees the set.
 */
#include "dshow/mem_allocator.h"

#include <cstdint>
#include <limits>
#include <new>

namespace {

// Subtracting 1 flips the lowest set bit and those below it: 8 & 7 is 0, but 12 & 11 is 8.
bool IsPowerOfTwo(long value) { return value > 0 && (value & (value - 1)) == 0; }

}  // namespace

CMemAllocator* CMemAllocator::Create(LPUNKNOWN outer, HRESULT* phr) {
  HANDLE semaphore = CreateSemaphore(nullptr, 0, std::numeric_limits<LONG>::max(), nullptr);
  if (semaphore == nullptr) {
    if (phr != nullptr) *phr = E_OUTOFMEMORY;
    return nullptr;
  }
  auto* allocator = new (std::nothrow) CMemAllocator(outer, semaphore);
  if (allocator == nullptr) {
    // The constructor never ran, so the handle still belongs to this function.
    CloseHandle(semaphore);
    if (phr != nullptr) *phr = E_OUTOFMEMORY;
  }
  return allocator;
}

CMemAllocator::CMemAllocator(LPUNKNOWN outer, HANDLE semaphore)
    : CUnknown("memory allocator", outer), freed_(semaphore) {}

CMemAllocator::~CMemAllocator() {
  // Needs no lock: each sample out holds a reference on the owner, so none can be out by now.
  FreeBuffers();
  CloseHandle(freed_);
}

HRESULT STDMETHODCALLTYPE CMemAllocator::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  if (riid == IID_IMemAllocator) return GetInterface(static_cast<IMemAllocator*>(this), ppv);
  return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT STDMETHODCALLTYPE CMemAllocator::SetProperties(ALLOCATOR_PROPERTIES* pRequest,
                                                       ALLOCATOR_PROPERTIES* pActual) {
  if (pRequest == nullptr || pActual == nullptr) return E_POINTER;
  CAutoLock lock(&lock_);
  if (committed_) return VFW_E_ALREADY_COMMITTED;
  if (outstanding_ != 0) return VFW_E_BUFFERS_OUTSTANDING;
  if (!IsPowerOfTwo(pRequest->cbAlign)) return VFW_E_BADALIGN;
  if (pRequest->cBuffers < 1 || pRequest->cbBuffer < 1 || pRequest->cbPrefix < 0) {
    return E_INVALIDARG;
  }
  // The whole set must stay addressable with its padding.
  const std::uint64_t stride = static_cast<std::uint64_t>(pRequest->cbPrefix) +
                               static_cast<std::uint64_t>(pRequest->cbBuffer) +
                               static_cast<std::uint64_t>(pRequest->cbAlign);
  // The products are formed in 64 bits to keep them from wrapping. The stride counts a full
  // cbAlign per buffer, at least as much as rounding up adds: 100 bytes aligned to 16 count as 116
  // here and take 112.
  if (stride * static_cast<std::uint64_t>(pRequest->cBuffers) >
      static_cast<std::uint64_t>(std::numeric_limits<long>::max())) {
    return E_INVALIDARG;
  }
  FreeBuffers();
  properties_ = *pRequest;
  *pActual = properties_;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CMemAllocator::GetProperties(ALLOCATOR_PROPERTIES* pProps) {
  if (pProps == nullptr) return E_POINTER;
  CAutoLock lock(&lock_);
  *pProps = properties_;
  return S_OK;
}

// samples_ is non-empty here only while samples are still out, and SetProperties refuses changes
// during that time, so kept buffers still fit properties_.
HRESULT STDMETHODCALLTYPE CMemAllocator::Commit() {
  CAutoLock lock(&lock_);
  if (properties_.cbBuffer == 0) return VFW_E_SIZENOTSET;
  if (committed_) return S_OK;
  // Buffers still out from before a Decommit are kept and come back as free ones.
  if (samples_.empty() && !AllocateBuffers()) return E_OUTOFMEMORY;
  committed_ = true;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CMemAllocator::Decommit() {
  CAutoLock lock(&lock_);
  if (!committed_) return S_OK;
  committed_ = false;
  // One count per waiter wakes them all; each loops, finds committed_ false and leaves. waiters_
  // goes to 0 because those counts are now given, and a later ReleaseBuffer must not give them
  // twice.
  if (waiters_ > 0) {
    ReleaseSemaphore(freed_, waiters_, nullptr);
    waiters_ = 0;
  }
  if (outstanding_ == 0) FreeBuffers();
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CMemAllocator::GetBuffer(IMediaSample** ppBuffer, REFERENCE_TIME*,
                                                   REFERENCE_TIME*, DWORD dwFlags) {
  if (ppBuffer == nullptr) return E_POINTER;
  *ppBuffer = nullptr;
  CMediaSample* sample = nullptr;
  for (;;) {
    {
      CAutoLock lock(&lock_);
      if (!committed_) return VFW_E_NOT_COMMITTED;
      if (!free_.empty()) {
        sample = free_.back();
        free_.pop_back();
        ++outstanding_;
        sample->PrepareForUse();
        break;
      }
      if ((dwFlags & AM_GBF_NOWAIT) != 0) return VFW_E_TIMEOUT;
      // Counted before the lock is dropped, so a buffer released between here and the wait still
      // leaves a semaphore count, and the wait returns at once. Waking is no promise of a buffer:
      // another caller may take it first, and the loop then waits again.
      ++waiters_;
    }
    WaitForSingleObject(freed_, INFINITE);
  }
  GetOwner()->AddRef();  // held by the sample until it comes back
  *ppBuffer = sample;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CMemAllocator::ReleaseBuffer(IMediaSample* pBuffer) {
  if (pBuffer == nullptr) return E_POINTER;
  {
    CAutoLock lock(&lock_);
    auto* sample = static_cast<CMediaSample*>(pBuffer);
    free_.push_back(sample);
    --outstanding_;
    if (waiters_ > 0) {
      --waiters_;
      ReleaseSemaphore(freed_, 1, nullptr);
    }
    // May delete the very sample whose Release is running, so `sample` must not be used after
    // this.
    if (!committed_ && outstanding_ == 0) FreeBuffers();
  }
  // Done after the lock's scope has ended, because lock_ itself goes if the allocator does.
  GetOwner()->Release();  // the sample's reference; may delete the allocator
  return S_OK;
}

bool CMemAllocator::AllocateBuffers() {
  // SetProperties has checked every field for its range and the whole set for its size.
  const auto align = static_cast<std::size_t>(properties_.cbAlign);
  const auto count = static_cast<std::size_t>(properties_.cBuffers);
  const auto prefix = static_cast<std::size_t>(properties_.cbPrefix);
  std::size_t stride = prefix + static_cast<std::size_t>(properties_.cbBuffer);
  // Rounds up to a multiple of align: with no prefix, 100 bytes and align 16, 115 / 16 * 16 gives
  // 112.
  stride = (stride + align - 1) / align * align;
  try {
    memory_.assign(stride * count + align, 0);
    BYTE* base = memory_.data();
    const auto misalignment = reinterpret_cast<std::uintptr_t>(base) % align;
    // Moves by less than align, which the extra align bytes in memory_ cover: a base 8 past a
    // multiple of 16 moves up 8.
    if (misalignment != 0) base += align - misalignment;
    samples_.reserve(count);
    // free_ holds at most count entries, so the push_back in ReleaseBuffer never has to allocate.
    free_.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
      BYTE* buffer = base + stride * i + prefix;
      samples_.push_back(std::make_unique<CMediaSample>(this, buffer, properties_.cbBuffer));
      free_.push_back(samples_.back().get());
    }
  } catch (const std::bad_alloc&) {
    FreeBuffers();
    return false;
  }
  return true;
}

void CMemAllocator::FreeBuffers() {
  // Goes from users to used: free_ points to the samples, and the samples point into memory_.
  free_.clear();
  samples_.clear();
  memory_.clear();
  memory_.shrink_to_fit();
}
