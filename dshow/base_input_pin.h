// CBaseInputPin: an input pin that receives buffers through IMemInputPin.
//
// Allocator: GetAllocator offers the pin's own CMemAllocator (made on first demand); the
// upstream output pin chooses an allocator and names it with NotifyAllocator, and that one is
// the connection's allocator until the connection breaks.
//
// Streaming: Receive answers, before anything else (CheckStreaming), VFW_E_NOT_CONNECTED
// without a connection, VFW_E_WRONG_STATE while the filter is stopped, S_FALSE while flushing
// and VFW_E_RUNTIME_ERROR after a runtime error; then a sample that carries a new media type is
// checked with CheckMediaType. Receive here does only these checks; a subclass overrides it to
// do the work and calls this first. The flushing and runtime-error flags are read without a
// lock on the streaming thread; Inactive (the filter stops) clears both and decommits the
// allocator, which releases a streaming thread waiting in GetBuffer.
//
// Overrides beyond CBasePin's: may override Receive (default: the checks above only),
// CheckStreaming, BeginFlush / EndFlush (default: set / clear the flushing flag, S_OK),
// EndOfStream (default: CheckStreaming's answer), GetAllocator, NotifyAllocator,
// GetAllocatorRequirements (default E_NOTIMPL) and ReceiveCanBlock (default S_OK: a subclass
// that delivers downstream may block there). Must still override CheckMediaType.
#ifndef QUILLFEN_DSHOW_BASE_INPUT_PIN_H_
#define QUILLFEN_DSHOW_BASE_INPUT_PIN_H_

#include <atomic>

#include "dshow/base_pin.h"
#include "platform/platform.h"

class CBaseInputPin : public CBasePin, public IMemInputPin {
 public:
  // `lock`: the filter lock. *phr is left as it is on success.
  CBaseInputPin(const char* objectName, CBaseFilter* filter, CCritSec* lock, HRESULT* phr,
                LPCWSTR pinName);
  ~CBaseInputPin() override;  // releases the allocator

  QUILLFEN_DELEGATING_IUNKNOWN
  // IPin, IQualityControl and IMemInputPin.
  HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

  // IMemInputPin.
  // The connection's allocator when one was notified, else the pin's own (made now).
  HRESULT STDMETHODCALLTYPE GetAllocator(IMemAllocator** ppAllocator) override;
  // Holds `pAllocator` (with a reference) as the connection's allocator. bReadOnly: the
  // upstream filter keeps reading the buffers it delivers, so they must not be written.
  HRESULT STDMETHODCALLTYPE NotifyAllocator(IMemAllocator* pAllocator, BOOL bReadOnly) override;
  HRESULT STDMETHODCALLTYPE GetAllocatorRequirements(ALLOCATOR_PROPERTIES* pProps) override;
  HRESULT STDMETHODCALLTYPE Receive(IMediaSample* pSample) override;
  // Receive for each sample in turn; stops at the first answer other than S_OK.
  HRESULT STDMETHODCALLTYPE ReceiveMultiple(IMediaSample** pSamples, long nSamples,
                                            long* nSamplesProcessed) override;
  HRESULT STDMETHODCALLTYPE ReceiveCanBlock() override;

  // IPin: flushing and end of stream (subclasses pass them on and call these).
  HRESULT STDMETHODCALLTYPE BeginFlush() override;
  HRESULT STDMETHODCALLTYPE EndFlush() override;
  HRESULT STDMETHODCALLTYPE EndOfStream() override;

  // IQualityControl::Notify from downstream does not reach an input pin: E_NOTIMPL (CBasePin).
  // Passes a quality message on: to this pin's quality sink when one is set, else to the
  // upstream output pin's IQualityControl. VFW_E_NOT_FOUND when there is neither.
  HRESULT PassNotify(Quality q);

  // May override: S_OK when a buffer may be received now; else the refusal (above).
  virtual HRESULT CheckStreaming();

  // CBasePin: breaking the connection drops the connection's allocator.
  HRESULT BreakConnect() override;
  // CBasePin: stopping clears the flushing and runtime-error flags and decommits the
  // allocator.
  HRESULT Inactive() override;

  // Marks a runtime error: every Receive answers VFW_E_RUNTIME_ERROR until the next stop or the
  // end of a flush (a flush restarts the stream).
  void SetRunTimeError() { runTimeError_.store(true); }
  bool IsFlushing() const { return flushing_.load(); }
  bool HasRunTimeError() const { return runTimeError_.load(); }
  // The connection's allocator (null before NotifyAllocator), without a new reference.
  IMemAllocator* Allocator() const { return allocator_; }
  bool IsReadOnly() const { return readOnly_; }

 protected:
  IMemAllocator* allocator_ = nullptr;  // with a reference
  bool readOnly_ = false;

 private:
  std::atomic<bool> flushing_{false};
  std::atomic<bool> runTimeError_{false};
};

#endif  // QUILLFEN_DSHOW_BASE_INPUT_PIN_H_
