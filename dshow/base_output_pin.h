// CBaseOutputPin: an output pin that delivers buffers to a downstream IMemInputPin.
//
// At connection (CompleteConnect) the pin finds the peer's IMemInputPin and decides the
// allocator (DecideAllocator): the peer's requirements (GetAllocatorRequirements) as a start,
// the peer's allocator when it offers one, else an allocator of the pin's own (InitAllocator),
// sized by DecideBufferSize and named to the peer with NotifyAllocator. Active commits the
// allocator, Inactive decommits it (waking a thread blocked in GetDeliveryBuffer). None of the
// Deliver calls takes the filter lock: they run on the streaming thread and may block
// downstream.
//
// Overrides beyond CBasePin's: must override DecideBufferSize; may override DecideAllocator
// and InitAllocator (default: a new CMemAllocator). Must still override CheckMediaType. The
// IPin calls EndOfStream, BeginFlush and EndFlush reach only input pins: E_UNEXPECTED here.
#ifndef QUILLFEN_DSHOW_BASE_OUTPUT_PIN_H_
#define QUILLFEN_DSHOW_BASE_OUTPUT_PIN_H_

#include "dshow/base_pin.h"
#include "platform/platform.h"

class CBaseOutputPin : public CBasePin {
 public:
  // `lock`: the filter lock. *phr is left as it is on success.
  CBaseOutputPin(const char* objectName, CBaseFilter* filter, CCritSec* lock, HRESULT* phr,
                 LPCWSTR pinName);
  ~CBaseOutputPin() override;

  // CBasePin: the peer must have IMemInputPin (else E_NOINTERFACE); then DecideAllocator.
  HRESULT CompleteConnect(IPin* receivePin) override;
  // CBasePin: drops the allocator and the peer's IMemInputPin (decommitting first).
  HRESULT BreakConnect() override;
  // CBasePin: commit / decommit the allocator. Active answers VFW_E_NO_ALLOCATOR without one.
  HRESULT Active() override;
  HRESULT Inactive() override;

  // IPin: E_UNEXPECTED, these come only to input pins.
  HRESULT STDMETHODCALLTYPE EndOfStream() override;
  HRESULT STDMETHODCALLTYPE BeginFlush() override;
  HRESULT STDMETHODCALLTYPE EndFlush() override;

  // May override: chooses the allocator as described above and stores it in *ppAlloc with a
  // reference. On failure *ppAlloc is null.
  virtual HRESULT DecideAllocator(IMemInputPin* pPin, IMemAllocator** ppAlloc);
  // Must override: sets the properties of `pAlloc` (SetProperties), starting from `pProp`
  // (the downstream requirements, or zeros), and checks what was granted.
  virtual HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp) = 0;
  // May override: a new allocator of the pin's own in *ppAlloc, with one reference.
  virtual HRESULT InitAllocator(IMemAllocator** ppAlloc);

  // A free buffer of the allocator (may wait for one). VFW_E_NO_ALLOCATOR without one, else
  // the allocator's answer (VFW_E_NOT_COMMITTED once stopping).
  HRESULT GetDeliveryBuffer(IMediaSample** ppSample, REFERENCE_TIME* pStartTime,
                            REFERENCE_TIME* pEndTime, DWORD dwFlags);
  // The peer's Receive; VFW_E_NOT_CONNECTED without a peer.
  HRESULT Deliver(IMediaSample* pSample);
  // The peer's EndOfStream, BeginFlush, EndFlush, NewSegment; VFW_E_NOT_CONNECTED without one.
  HRESULT DeliverEndOfStream();
  HRESULT DeliverBeginFlush();
  HRESULT DeliverEndFlush();
  HRESULT DeliverNewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate);

  // The connection's allocator and the peer's IMemInputPin (null when unconnected), without
  // new references.
  IMemAllocator* Allocator() const { return allocator_; }
  IMemInputPin* InputPin() const { return inputPin_; }

 protected:
  // Replaces the connection's allocator (taking a reference on the new one).
  void SetAllocator(IMemAllocator* allocator);

 private:
  IMemAllocator* allocator_ = nullptr;  // with a reference
  IMemInputPin* inputPin_ = nullptr;    // with a reference
};

#endif  // QUILLFEN_DSHOW_BASE_OUTPUT_PIN_H_
