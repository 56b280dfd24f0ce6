// GraphDriver: a small filter graph manager for hosts and tests.
//
// Holds its filters (with a reference), tells them that they joined (JoinFilterGraph), connects
// pins directly, gives every filter the chosen sync source, and changes their states the way a
// graph manager does: each filter after all the filters downstream of it. Run from the stopped
// state pauses the whole graph first. It is the filters' IFilterGraph and IMediaEventSink:
// events they send are recorded, and Reconnect (which a filter asks for when its other side's
// type changed) breaks the pin's connection and makes it again, letting the two pins agree a
// type afresh: at once when asked outside a connection, else as soon as the connection being
// made (ConnectDirect) is complete, so that no filter's lock is held across the reconnection. The
// driver is a plain object on the caller's stack or heap; its COM reference count is not used for
// its lifetime, so it must outlive its filters' membership (the destructor stops the graph, and
// takes back the sync source from, removes and releases every filter, as RemoveFilter does for
// one).
#ifndef QUILLFEN_TOOLS_GRAPH_GRAPH_DRIVER_H_
#define QUILLFEN_TOOLS_GRAPH_GRAPH_DRIVER_H_

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace quillfen {

struct GraphEvent {
  long code;
  LONG_PTR param1;
  LONG_PTR param2;
};

class GraphDriver final : public IFilterGraph, public IMediaEventSink {
 public:
  GraphDriver() = default;
  ~GraphDriver();
  GraphDriver(const GraphDriver&) = delete;
  GraphDriver& operator=(const GraphDriver&) = delete;

  // IUnknown: IFilterGraph and IMediaEventSink; the counts are not used for lifetime.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  // IFilterGraph.
  HRESULT STDMETHODCALLTYPE AddFilter(IBaseFilter* pFilter, LPCWSTR pName) override;
  HRESULT STDMETHODCALLTYPE RemoveFilter(IBaseFilter* pFilter) override;
  HRESULT STDMETHODCALLTYPE EnumFilters(IEnumFilters** ppEnum) override;  // E_NOTIMPL
  HRESULT STDMETHODCALLTYPE FindFilterByName(LPCWSTR pName, IBaseFilter** ppFilter) override;
  // Output pin to input pin; `pmt` null lets the pins agree the type.
  HRESULT STDMETHODCALLTYPE ConnectDirect(IPin* ppinOut, IPin* ppinIn,
                                          const AM_MEDIA_TYPE* pmt) override;
  HRESULT STDMETHODCALLTYPE Reconnect(IPin* ppin) override;
  HRESULT STDMETHODCALLTYPE Disconnect(IPin* ppin) override;
  HRESULT STDMETHODCALLTYPE SetDefaultSyncSource() override;  // no clock

  // IMediaEventSink: records the event.
  HRESULT STDMETHODCALLTYPE Notify(long EventCode, LONG_PTR EventParam1,
                                   LONG_PTR EventParam2) override;

  // Pin `n` (0-based, in the filter's EnumPins order) of `filter`, with a reference; null when
  // there is none.
  static IPin* PinOf(IBaseFilter* filter, int n);
  // ConnectDirect of pin `outPin` of `upstream` to pin `inPin` of `downstream`.
  HRESULT Connect(IBaseFilter* upstream, int outPin, IBaseFilter* downstream, int inPin,
                  const AM_MEDIA_TYPE* pmt = nullptr);

  // Gives every filter `clock` (null: none) as its sync source; the driver keeps it for
  // filters added later and for Run's start time.
  HRESULT SetSyncSource(IReferenceClock* clock);
  // The state changes, downstream first. Run's start is the clock's time now (0 without a
  // clock). The first failure is returned after every filter was asked.
  HRESULT Stop();
  HRESULT Pause();
  HRESULT Run();
  HRESULT Run(REFERENCE_TIME start);
  FILTER_STATE State() const { return state_; }

  // Sends a quality message to the output pin connected to input pin `inputPin`, as a
  // renderer does from its input pin. VFW_E_NOT_CONNECTED, E_NOINTERFACE.
  static HRESULT SendQualityUpstream(IPin* inputPin, Quality q);

  std::vector<GraphEvent> Events() const;
  // Waits until an event with `code` was recorded. False on timeout.
  bool WaitForEvent(long code, DWORD milliseconds);
  long ReconnectCount() const;

 private:
  HRESULT ReconnectNow(IPin* pin);
  // The filters ordered so that each comes after every filter downstream of it.
  std::vector<IBaseFilter*> DownstreamFirst() const;

  std::vector<IBaseFilter*> filters_;  // with references
  std::vector<std::wstring> names_;
  IReferenceClock* clock_ = nullptr;  // with a reference
  FILTER_STATE state_ = State_Stopped;
  mutable std::mutex eventsLock_;
  std::condition_variable eventsChanged_;
  std::vector<GraphEvent> events_;
  long reconnects_ = 0;
  int connecting_ = 0;                    // depth of ConnectDirect calls under way
  std::vector<IPin*> pendingReconnects_;  // with references
};

}  // namespace quillfen

#endif  // QUILLFEN_TOOLS_GRAPH_GRAPH_DRIVER_H_
