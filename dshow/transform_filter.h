// CTransformFilter: a filter with one input and one output pin that turns each buffer it
// receives into one it delivers.
//
// Locks: the filter lock (filterLock_) guards state and connections; the receive lock
// (receiveLock_) is held by the input pin for the whole of each Receive and by the state
// changes around StartStreaming / StopStreaming, so those never overlap a Transform. The
// filter lock is never held while a buffer or a notice goes downstream.
//
// States:
// - Pause from stopped: with both pins connected, StartStreaming runs inside the receive lock
//   and then the pins are made active (a failure of StartStreaming fails the Pause and leaves
//   the filter stopped); with the input pin unconnected the filter pauses and sends end of
//   stream downstream once (after leaving the filter lock); with only the output pin
//   unconnected the state changes and nothing else happens.
// - Stop: with both pins connected the pins are made inactive (the allocators decommitted, so
//   a streaming thread leaves its wait), then the receive lock is taken, which waits for a
//   Receive still inside the filter, and StopStreaming runs; otherwise only the state changes.
// - Run: pauses first when stopped.
// - A state change (Stop, Pause, Run) made on the thread that is inside this filter's Receive
//   (a downstream filter calling back from its own Receive) is refused with VFW_E_WRONG_STATE
//   before any lock is taken: it would take the filter lock while that thread holds the
//   receive lock, the reverse of the graph thread's order, and a Stop would wait for the very
//   Receive that called it.
//
// Receive (copying transform): a buffer from the output pin's allocator gets the input's
// properties (times, media times, sync point, discontinuity, preroll, length), Transform (in,
// out) fills it, and S_OK delivers it; S_FALSE drops it (a quality skip, the next delivered
// buffer is marked a discontinuity); a failure ends the stream with EC_ERRORABORT and a
// runtime error on the input pin until the next stop or the end of a flush.
//
// Virtuals, in table order (required / optional, default):
//   StreamTime, GetPinVersion        optional (CBaseFilter)
//   GetPinCount                      optional: 2
//   GetPin(n)                        optional: creates both pins on first call (CreatePins)
//   GetSetupData                     optional: none
//   Transform(in, out)               required for a copying transform; default E_UNEXPECTED
//   CheckInputType(type)             REQUIRED: S_OK to accept a type on the input pin
//   CheckTransform(in, out)          REQUIRED: S_OK when `in` can become `out`
//   DecideBufferSize(alloc, props)   REQUIRED: sets the output allocator's properties
//   GetMediaType(position, type)     REQUIRED: the output pin's types; VFW_S_NO_MORE_ITEMS past
//                                    the last
//   StartStreaming, StopStreaming    optional: S_OK (inside the receive lock)
//   AlterQuality(q)                  optional: S_FALSE (the input pin passes the message on)
//   SetMediaType(direction, type)    optional: S_OK (a pin agreed `type`)
//   CheckConnect(direction, pin)     optional: S_OK
//   BreakConnect(direction)          optional: S_OK
//   CompleteConnect(direction, pin)  optional: S_OK
//   Receive(sample)                  optional: as above
//   EndOfStream, BeginFlush, EndFlush, NewSegment
//                                    optional: pass to the output pin's downstream peer
//                                    (S_OK when the output pin is unconnected)
//   CreatePins                       optional: a CTransformInputPin "Input" and a
//                                    CTransformOutputPin "Output"
#ifndef QUILLFEN_DSHOW_TRANSFORM_FILTER_H_
#define QUILLFEN_DSHOW_TRANSFORM_FILTER_H_

#include <atomic>
#include <new>
#include <thread>

#include "dshow/base_filter.h"
#include "dshow/crit_sec.h"
#include "dshow/media_type.h"
#include "platform/platform.h"

class CTransformInputPin;
class CTransformOutputPin;

class CTransformFilter : public CBaseFilter {
 public:
  // `outer`: the aggregating IUnknown or null. The pins are made on the first GetPin.
  CTransformFilter(const char* objectName, LPUNKNOWN outer, REFCLSID clsid);
  ~CTransformFilter() override;  // deletes the pins

  // IMediaFilter: the state changes described above.
  HRESULT STDMETHODCALLTYPE Stop() override;
  HRESULT STDMETHODCALLTYPE Pause() override;
  HRESULT STDMETHODCALLTYPE Run(REFERENCE_TIME tStart) override;

  // CBaseFilter.
  int GetPinCount() override;
  CBasePin* GetPin(int n) override;

  // The hooks, in table order.
  virtual HRESULT Transform(IMediaSample* pIn, IMediaSample* pOut);
  virtual HRESULT CheckInputType(const CMediaType* mtIn) = 0;
  virtual HRESULT CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut) = 0;
  virtual HRESULT DecideBufferSize(IMemAllocator* pAllocator, ALLOCATOR_PROPERTIES* pProp) = 0;
  virtual HRESULT GetMediaType(int position, CMediaType* pMediaType) = 0;
  virtual HRESULT StartStreaming();
  virtual HRESULT StopStreaming();
  virtual HRESULT AlterQuality(Quality q);
  virtual HRESULT SetMediaType(PIN_DIRECTION direction, const CMediaType* pmt);
  virtual HRESULT CheckConnect(PIN_DIRECTION direction, IPin* pPin);
  virtual HRESULT BreakConnect(PIN_DIRECTION direction);
  virtual HRESULT CompleteConnect(PIN_DIRECTION direction, IPin* pReceivePin);
  virtual HRESULT Receive(IMediaSample* pSample);
  virtual HRESULT EndOfStream();
  virtual HRESULT BeginFlush();
  virtual HRESULT EndFlush();
  virtual HRESULT NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate);

  CTransformInputPin* InputPin() const { return input_; }
  CTransformOutputPin* OutputPin() const { return output_; }
  CCritSec* ReceiveLock() { return &receiveLock_; }

  // For its scope, marks the calling thread as the one inside Receive; the input pin makes one
  // while it holds the receive lock.
  class ReceiveScope {
   public:
    explicit ReceiveScope(CTransformFilter& filter)
        : filter_(filter),
          previous_(filter.receivingThread_.exchange(std::this_thread::get_id())) {}
    ~ReceiveScope() { filter_.receivingThread_.store(previous_); }
    ReceiveScope(const ReceiveScope&) = delete;
    ReceiveScope& operator=(const ReceiveScope&) = delete;

   private:
    CTransformFilter& filter_;
    std::thread::id previous_;
  };
  // True on the thread that is inside this filter's Receive, its delivery downstream included.
  bool InsideReceive() const { return receivingThread_.load() == std::this_thread::get_id(); }

  // Sends EC_ERRORABORT with `hr` to the graph, end of stream downstream, and marks the input
  // pin with a runtime error. For failures on the streaming path (receive lock held).
  void AbortStream(HRESULT hr);

 protected:
  // Makes input_ and output_ (filter lock held). False, with both null, when either fails.
  virtual bool CreatePins();

  // CreatePins for a pin pair of the given classes, whose constructors take (object name,
  // `filter`, HRESULT*, pin name): the input "Input" first, the output "Output" only once the
  // input stands; on any failure neither pin is kept.
  template <typename InputPin, typename OutputPin, typename Filter>
  bool MakePins(Filter* filter, const char* inputObject, const char* outputObject) {
    HRESULT hr = S_OK;
    // Held by their own classes until both stand: here the base pin classes are only declared,
    // and deleting through them would skip the pins' destructors.
    InputPin* input = new (std::nothrow) InputPin(inputObject, filter, &hr, L"Input");
    OutputPin* output = nullptr;
    if (input != nullptr && SUCCEEDED(hr)) {
      output = new (std::nothrow) OutputPin(outputObject, filter, &hr, L"Output");
    }
    if (input == nullptr || output == nullptr || FAILED(hr)) {
      delete input;
      delete output;
      return false;
    }
    input_ = input;
    output_ = output;
    return true;
  }

  CCritSec filterLock_;
  CCritSec receiveLock_;
  CTransformInputPin* input_ = nullptr;
  CTransformOutputPin* output_ = nullptr;
  // The next delivered buffer follows a skipped one.
  bool sampleSkipped_ = false;

 private:
  // The thread inside Receive; none (a default id) outside it.
  std::atomic<std::thread::id> receivingThread_{};

  // A fresh output buffer with the properties of `source`; null on failure (*phr says why).
  IMediaSample* InitializeOutputSample(IMediaSample* source, HRESULT* phr);
};

#endif  // QUILLFEN_DSHOW_TRANSFORM_FILTER_H_
