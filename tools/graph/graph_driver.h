// GraphDriver: a small filter graph manager, the one the system module (tools/graph) serves on
// Linux for CLSID_FilterGraph.
//
// It answers what a host asks of the system's graph manager, as far as a host here uses it:
// IGraphBuilder (and IFilterGraph) to add and connect filters, IMediaControl to run and stop,
// IMediaFilter to choose the sync source, IMediaEvent to read what the filters report. Connect
// is ConnectDirect without a type (no filters are inserted); file rendering, automation and the
// rest answer E_NOTIMPL.
//
// Holds its filters (with a reference), tells them that they joined (JoinFilterGraph), connects
// pins directly, gives every filter the chosen sync source, and changes their states the way a
// graph manager does: each filter after all the filters downstream of it. Run from the stopped
// state pauses the whole graph first. It is the filters' IFilterGraph and IMediaEventSink:
// events they send are queued, in order, for IMediaEvent (there is no default handling: each
// event comes out as it was sent, a renderer's EC_COMPLETE included). Reconnect (which a filter
// asks for when its other side's type changed) breaks the pin's connection and makes it again,
// letting the two pins agree a type afresh: at once when asked outside a connection, else as
// soon as the connection being made (ConnectDirect) is complete, so that no filter's lock is
// held across the reconnection.
//
// A COM object of the module that carries it (CUnknown: counted for DllCanUnloadNow, and
// aggregatable). It lives by its reference count; the last Release stops the graph, takes back
// the sync source from, removes and releases every filter, as RemoveFilter does for one. The
// filters hold no reference on their graph, so the caller keeps one for as long as it uses
// them in it. The graph's own calls (building, state changes) come from one thread at a time,
// as with the system's; Notify and IMediaEvent may be called from any thread.
#ifndef QUILLFEN_TOOLS_GRAPH_GRAPH_DRIVER_H_
#define QUILLFEN_TOOLS_GRAPH_GRAPH_DRIVER_H_

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "dshow/unknown.h"
#include "platform/platform.h"

namespace quillfen {

class GraphDriver final : public CUnknown,
                          public IGraphBuilder,
                          public IMediaControl,
                          public IMediaFilter,
                          public IMediaEventSink,
                          public IMediaEvent {
 public:
  // A new graph (count 0), as the module's class factory makes its objects; null with *phr
  // E_OUTOFMEMORY when there is no memory for it or its event handle.
  static CUnknown* CreateInstance(LPUNKNOWN outer, HRESULT* phr);
  ~GraphDriver() override;

  QUILLFEN_DELEGATING_IUNKNOWN
  // IGraphBuilder, IFilterGraph, IMediaControl, IMediaFilter, IPersist, IMediaEventSink and
  // IMediaEvent.
  HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

  // IFilterGraph. AddFilter: E_INVALIDARG for a filter already in the graph.
  HRESULT STDMETHODCALLTYPE AddFilter(IBaseFilter* pFilter, LPCWSTR pName) override;
  // VFW_E_NOT_FOUND for a filter not in the graph.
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

  // IDispatch (of IMediaControl and IMediaEvent): E_NOTIMPL.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* pctinfo) override;
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) override;
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid,
                                          DISPID* rgDispId) override;
  HRESULT STDMETHODCALLTYPE Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags,
                                   DISPPARAMS* pDispParams, VARIANT* pVarResult,
                                   EXCEPINFO* pExcepInfo, UINT* puArgErr) override;

  // IMediaControl and IMediaFilter: the state changes, downstream first. Run's start is the
  // clock's time now (0 without a clock, or when the clock gives none). The first failure is
  // returned after every filter was asked. Every change completes before it returns.
  HRESULT STDMETHODCALLTYPE Run() override;
  HRESULT STDMETHODCALLTYPE Pause() override;
  HRESULT STDMETHODCALLTYPE Stop() override;
  // IMediaControl::GetState and IMediaFilter::GetState: the state reached.
  HRESULT STDMETHODCALLTYPE GetState(LONG msTimeout, OAFilterState* pfs) override;
  // The rest of IMediaControl: E_NOTIMPL, except StopWhenReady, which is Stop.
  HRESULT STDMETHODCALLTYPE RenderFile(BSTR strFilename) override;
  HRESULT STDMETHODCALLTYPE AddSourceFilter(BSTR strFilename, IDispatch** ppUnk) override;
  HRESULT STDMETHODCALLTYPE get_FilterCollection(IDispatch** ppUnk) override;
  HRESULT STDMETHODCALLTYPE get_RegFilterCollection(IDispatch** ppUnk) override;
  HRESULT STDMETHODCALLTYPE StopWhenReady() override;

  // IPersist: CLSID_FilterGraph.
  HRESULT STDMETHODCALLTYPE GetClassID(CLSID* pClassID) override;
  // IMediaFilter. Run(start): stream time 0 is the clock's time `start`.
  HRESULT STDMETHODCALLTYPE Run(REFERENCE_TIME start) override;
  HRESULT STDMETHODCALLTYPE GetState(DWORD dwMilliSecsTimeout, FILTER_STATE* State) override;
  // Gives every filter `clock` (null: none) as its sync source; the graph keeps it, with a
  // reference, for filters added later and for Run's start time.
  HRESULT STDMETHODCALLTYPE SetSyncSource(IReferenceClock* clock) override;
  // The sync source, with a reference; null for none.
  HRESULT STDMETHODCALLTYPE GetSyncSource(IReferenceClock** pClock) override;

  // IMediaEventSink: queues the event.
  HRESULT STDMETHODCALLTYPE Notify(long EventCode, LONG_PTR EventParam1,
                                   LONG_PTR EventParam2) override;

  // IMediaEvent.
  // A manual-reset event, set while events are queued; it belongs to the graph.
  HRESULT STDMETHODCALLTYPE GetEventHandle(OAEVENT* hEvent) override;
  // Takes the oldest queued event, waiting up to `msTimeout` ms (INFINITE: no limit) for one;
  // E_ABORT, with the three outputs 0, when none came.
  HRESULT STDMETHODCALLTYPE GetEvent(LONG* lEventCode, LONG_PTR* lParam1, LONG_PTR* lParam2,
                                     LONG msTimeout) override;
  // Waits up to `msTimeout` ms (INFINITE: no limit) until an EC_COMPLETE, EC_ERRORABORT or
  // EC_USERABORT is queued; S_OK with its code in *pEvCode, which the queue keeps. E_ABORT with
  // *pEvCode 0 when none came.
  HRESULT STDMETHODCALLTYPE WaitForCompletion(LONG msTimeout, LONG* pEvCode) override;
  // Nothing is handled here by default, so cancelling changes nothing: S_OK.
  HRESULT STDMETHODCALLTYPE CancelDefaultHandling(LONG lEvCode) override;
  // E_NOTIMPL: there is no default handling to restore.
  HRESULT STDMETHODCALLTYPE RestoreDefaultHandling(LONG lEvCode) override;
  // Nothing of the events here is allocated: S_OK.
  HRESULT STDMETHODCALLTYPE FreeEventParams(LONG lEvCode, LONG_PTR lParam1,
                                            LONG_PTR lParam2) override;

 private:
  struct Event {
    LONG code;
    LONG_PTR param1;
    LONG_PTR param2;
  };

  GraphDriver(LPUNKNOWN outer, HRESULT* phr);
  HRESULT ReconnectNow(IPin* pin);
  // The filters ordered so that each comes after every filter downstream of it.
  std::vector<IBaseFilter*> DownstreamFirst() const;

  std::vector<IBaseFilter*> filters_;  // with references
  std::vector<std::wstring> names_;
  IReferenceClock* clock_ = nullptr;  // with a reference
  FILTER_STATE state_ = State_Stopped;
  int connecting_ = 0;                    // depth of ConnectDirect calls under way
  std::vector<IPin*> pendingReconnects_;  // with references

  std::mutex eventsLock_;
  std::condition_variable eventsChanged_;
  std::deque<Event> events_;
  HANDLE eventsQueued_ = nullptr;  // manual reset: set while events_ is not empty
};

}  // namespace quillfen

#endif  // QUILLFEN_TOOLS_GRAPH_GRAPH_DRIVER_H_
