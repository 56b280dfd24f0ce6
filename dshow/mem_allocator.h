// CMemAllocator: a fixed set of equal buffers in main memory, handed out as CMediaSamples.
//
// Buffers exist between Commit and the moment after Decommit when the last of them has come
// back. GetBuffer blocks while every buffer is out, until one is released or the allocator is
// decommitted (VFW_E_NOT_COMMITTED), so a Stop releases a streaming thread waiting for memory.
// Each sample handed out holds a reference on the allocator.
#ifndef QUILLFEN_DSHOW_MEM_ALLOCATOR_H_
#define QUILLFEN_DSHOW_MEM_ALLOCATOR_H_

#include <memory>
#include <vector>

#include "dshow/crit_sec.h"
#include "dshow/media_sample.h"
#include "dshow/unknown.h"
#include "platform/platform.h"

class CMemAllocator final : public CUnknown, public IMemAllocator {
 public:
  // A new allocator with its count at 0 and no properties set; null when memory runs out.
  static CMemAllocator* Create(LPUNKNOWN outer, HRESULT* phr);
  ~CMemAllocator() override;

  QUILLFEN_DELEGATING_IUNKNOWN
  HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

  // Requests cBuffers >= 1 buffers of cbBuffer >= 1 bytes, aligned to cbAlign (a power of
  // two), with cbPrefix >= 0 bytes before each; *pActual receives what was set (the request).
  // VFW_E_ALREADY_COMMITTED while committed, VFW_E_BUFFERS_OUTSTANDING while samples are out,
  // VFW_E_BADALIGN, E_INVALIDARG for other values out of range, E_POINTER.
  HRESULT STDMETHODCALLTYPE SetProperties(ALLOCATOR_PROPERTIES* pRequest,
                                          ALLOCATOR_PROPERTIES* pActual) override;
  HRESULT STDMETHODCALLTYPE GetProperties(ALLOCATOR_PROPERTIES* pProps) override;
  // VFW_E_SIZENOTSET before SetProperties; E_OUTOFMEMORY when the buffers cannot be made.
  HRESULT STDMETHODCALLTYPE Commit() override;
  HRESULT STDMETHODCALLTYPE Decommit() override;
  // A free sample with one reference. VFW_E_NOT_COMMITTED when not committed (also when a
  // Decommit ends the wait), VFW_E_TIMEOUT with AM_GBF_NOWAIT and no buffer free. The times
  // are not used.
  HRESULT STDMETHODCALLTYPE GetBuffer(IMediaSample** ppBuffer, REFERENCE_TIME* pStartTime,
                                      REFERENCE_TIME* pEndTime, DWORD dwFlags) override;
  // Called by a sample whose count reached 0.
  HRESULT STDMETHODCALLTYPE ReleaseBuffer(IMediaSample* pBuffer) override;

 private:
  CMemAllocator(LPUNKNOWN outer, HANDLE semaphore);
  bool AllocateBuffers();  // lock_ held
  void FreeBuffers();      // lock_ held, no sample out

  CCritSec lock_;
  HANDLE freed_;  // semaphore: one count per waiter woken
  ALLOCATOR_PROPERTIES properties_{0, 0, 0, 0};
  bool committed_ = false;
  LONG outstanding_ = 0;  // samples handed out and not yet back
  LONG waiters_ = 0;      // GetBuffer calls waiting on freed_
  std::vector<BYTE> memory_;
  std::vector<std::unique_ptr<CMediaSample>> samples_;
  std::vector<CMediaSample*> free_;
};

#endif  // QUILLFEN_DSHOW_MEM_ALLOCATOR_H_
