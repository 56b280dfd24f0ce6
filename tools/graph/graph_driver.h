// GraphDriver: a small filter graph manager for hosts and tests.
//
// It answers what a host asks of the system's graph manager, as far as a host here uses it:
// IGraphBuilder (and IFilterGraph) to add and connect filters, IMediaControl to run and stop,
// IMediaFilter to choose the sync source. Connect is ConnectDirect without a type (no filters
// are inserted); file rendering, automation and the rest answer E_NOTIMPL.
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
// one). A driver made by CreateCounted instead lives by its COM reference count, as the graph
// manager a host gets from CoCreateInstance does.
#ifndef QUILLFEN_TOOLS_GRAPH_GRAPH_DRIVER_H_
#define QUILLFEN_TOOLS_GRAPH_GRAPH_DRIVER_H_

#include <atomic>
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

class GraphDriver final : public IGraphBuilder,
                          public IMediaControl,
                          public IMediaFilter,
                          public IMediaEventSink {
 public:
  GraphDriver() = default;
  // A driver on the heap with one reference, deleted by the Release that ends its count; null
  // when there is no memory.
  static GraphDriver* CreateCounted();
  ~GraphDriver();
  GraphDriver(const GraphDriver&) = delete;
  GraphDriver& operator=(const GraphDriver&) = delete;

  // IUnknown: IGraphBuilder, IFilterGraph, IMediaControl, IMediaFilter, IPersist and
  // IMediaEventSink; the counts are used for lifetime only with CreateCounted.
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

  // IGraphBuilder. Connect: ConnectDirect(ppinOut, ppinIn, null).
  HRESULT STDMETHODCALLTYPE Connect(IPin* ppinOut, IPin* ppinIn) override;
  HRESULT STDMETHODCALLTYPE Render(IPin* ppinOut) override;                       // E_NOTIMPL
  HRESULT STDMETHODCALLTYPE RenderFile(LPCWSTR file, LPCWSTR playList) override;  // E_NOTIMPL
  HRESULT STDMETHODCALLTYPE AddSourceFilter(LPCWSTR fileName, LPCWSTR filterName,
                                            IBaseFilter** ppFilter) override;  // E_NOTIMPL
  HRESULT STDMETHODCALLTYPE SetLogFile(DWORD_PTR hFile) override;              // S_OK
  HRESULT STDMETHODCALLTYPE Abort() override;                                  // S_OK
  HRESULT STDMETHODCALLTYPE ShouldOperationContinue() override;                // S_OK

  // IDispatch (of IMediaControl): E_NOTIMPL.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* pctinfo) override;
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) override;
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid,
                                          DISPID* rgDispId) override;
  HRESULT STDMETHODCALLTYPE Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags,
                                   DISPPARAMS* pDispParams, VARIANT* pVarResult,
                                   EXCEPINFO* pExcepInfo, UINT* puArgErr) override;
  // IMediaControl::GetState and IMediaFilter::GetState: the state reached (every change here
  // completes before it returns).
  HRESULT STDMETHODCALLTYPE GetState(LONG msTimeout, OAFilterState* pfs) override;
  // The rest of IMediaControl: E_NOTIMPL, except StopWhenReady, which is Stop.
  HRESULT STDMETHODCALLTYPE RenderFile(BSTR strFilename) override;
  HRESULT STDMETHODCALLTYPE AddSourceFilter(BSTR strFilename, IDispatch** ppUnk) override;
  HRESULT STDMETHODCALLTYPE get_FilterCollection(IDispatch** ppUnk) override;
  HRESULT STDMETHODCALLTYPE get_RegFilterCollection(IDispatch** ppUnk) override;
  HRESULT STDMETHODCALLTYPE StopWhenReady() override;
  HRESULT STDMETHODCALLTYPE GetState(DWORD dwMilliSecsTimeout, FILTER_STATE* State) override;
  // IPersist: CLSID_FilterGraph.
  HRESULT STDMETHODCALLTYPE GetClassID(CLSID* pClassID) override;
  // IMediaFilter: the sync source given by SetSyncSource, with a reference; null for none.
  HRESULT STDMETHODCALLTYPE GetSyncSource(IReferenceClock** pClock) override;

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
  // (IMediaFilter::SetSyncSource.)
  HRESULT STDMETHODCALLTYPE SetSyncSource(IReferenceClock* clock) override;
  // The state changes (IMediaControl, IMediaFilter), downstream first. Run's start is the
  // clock's time now (0 without a clock, or when the clock gives none). The first failure is
  // returned after every filter was asked.
  HRESULT STDMETHODCALLTYPE Stop() override;
  HRESULT STDMETHODCALLTYPE Pause() override;
  HRESULT STDMETHODCALLTYPE Run() override;
  HRESULT STDMETHODCALLTYPE Run(REFERENCE_TIME start) override;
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

  bool counted_ = false;  // CreateCounted: Release deletes at 0
  std::atomic<LONG> refs_{1};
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
