// CBaseFilter: a filter's COM surface (IBaseFilter with IMediaFilter and IPersist,
// IAMovieSetup), its state, sync source, graph membership and pin enumeration.
//
// The filter lock (given by the subclass) guards the state changes, the sync source and the
// pins' connections; the sync source and the run's start also have a guard of their own, so
// that StreamTime and GetSyncSource can be asked from any thread without the filter lock. State
// changes here: Stop makes every connected pin inactive, Pause from the stopped state makes them
// active, Run pauses first when stopped and then runs every connected pin. The state is read
// without the lock by the streaming thread (IsStopped).
//
// Subclasses must override GetPinCount and GetPin; they may override GetSetupData (default:
// none) and the state changes.
#ifndef QUILLFEN_DSHOW_BASE_FILTER_H_
#define QUILLFEN_DSHOW_BASE_FILTER_H_

#include <atomic>
#include <string>

#include "dshow/crit_sec.h"
#include "dshow/setup_data.h"
#include "dshow/unknown.h"
#include "platform/platform.h"

class CBasePin;

class CBaseFilter : public CUnknown, public IBaseFilter, public IAMovieSetup {
 public:
  // `lock`: the filter lock, owned by the subclass and alive as long as the filter.
  CBaseFilter(const char* objectName, LPUNKNOWN outer, CCritSec* lock, REFCLSID clsid);
  ~CBaseFilter() override;  // releases the sync source

  QUILLFEN_DELEGATING_IUNKNOWN
  // IBaseFilter, IMediaFilter and IPersist give IBaseFilter; IAMovieSetup its interface.
  HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

  // IPersist.
  HRESULT STDMETHODCALLTYPE GetClassID(CLSID* pClassID) override;

  // IMediaFilter.
  HRESULT STDMETHODCALLTYPE Stop() override;
  HRESULT STDMETHODCALLTYPE Pause() override;
  // tStart: the reference time that stream time 0 corresponds to.
  HRESULT STDMETHODCALLTYPE Run(REFERENCE_TIME tStart) override;
  HRESULT STDMETHODCALLTYPE GetState(DWORD dwMilliSecsTimeout, FILTER_STATE* State) override;
  // Holds a reference on the clock (null: no clock) until replaced or the filter goes.
  HRESULT STDMETHODCALLTYPE SetSyncSource(IReferenceClock* pClock) override;
  HRESULT STDMETHODCALLTYPE GetSyncSource(IReferenceClock** pClock) override;

  // IBaseFilter.
  HRESULT STDMETHODCALLTYPE EnumPins(IEnumPins** ppEnum) override;
  // The pin whose name is Id; VFW_E_NOT_FOUND.
  HRESULT STDMETHODCALLTYPE FindPin(LPCWSTR Id, IPin** ppPin) override;
  HRESULT STDMETHODCALLTYPE QueryFilterInfo(FILTER_INFO* pInfo) override;
  // Remembers the graph and its IMediaEventSink without references (the graph holds the
  // filter), and the name. A null graph leaves the graph.
  HRESULT STDMETHODCALLTYPE JoinFilterGraph(IFilterGraph* pGraph, LPCWSTR pName) override;
  HRESULT STDMETHODCALLTYPE QueryVendorInfo(LPWSTR* pVendorInfo) override;

  // IAMovieSetup: without setup data there is nothing to register, S_FALSE. Registration from
  // setup data goes through the module's registration helper, E_NOTIMPL here.
  HRESULT STDMETHODCALLTYPE Register() override;
  HRESULT STDMETHODCALLTYPE Unregister() override;

  // Must override: the number of pins, and pin n (0-based) or null; GetPin may create them.
  virtual int GetPinCount() = 0;
  virtual CBasePin* GetPin(int n) = 0;
  // May override: the filter's registration record; default none.
  virtual const AMOVIESETUP_FILTER* GetSetupData() { return nullptr; }
  // The pin set's version, which IEnumPins compares to see a change of pins.
  virtual LONG GetPinVersion() { return pinVersion_.load(); }
  // The current stream time: sync source time minus the run's start. VFW_E_NO_CLOCK without
  // a clock. Takes only the clock's guard, never the filter lock, so the streaming thread may
  // call it.
  virtual HRESULT StreamTime(REFERENCE_TIME& rtStream);

  bool IsStopped() const { return state_.load() == State_Stopped; }
  bool IsActive() const { return state_.load() != State_Stopped; }
  FILTER_STATE State() const { return state_.load(); }
  // Sends an event to the graph's IMediaEventSink; S_OK when there is none to tell.
  HRESULT NotifyEvent(long eventCode, LONG_PTR eventParam1, LONG_PTR eventParam2);
  // Asks the graph to break and make again the connection of `pin`. VFW_E_NOT_FOUND outside
  // a graph.
  HRESULT ReconnectPin(IPin* pin);
  IFilterGraph* Graph() const { return graph_; }
  CCritSec* FilterLock() const { return lock_; }

 protected:
  void SetState(FILTER_STATE state) { state_.store(state); }
  void IncrementPinVersion() { pinVersion_.fetch_add(1); }

  // Both guarded by clockLock_ (and changed only under the filter lock as well).
  REFERENCE_TIME start_ = 0;          // of the last Run
  IReferenceClock* clock_ = nullptr;  // the sync source, with a reference

 private:
  CCritSec* const lock_;
  CCritSec clockLock_;
  const CLSID clsid_;
  std::atomic<FILTER_STATE> state_{State_Stopped};
  std::atomic<LONG> pinVersion_{1};
  IFilterGraph* graph_ = nullptr;         // weak
  IMediaEventSink* eventSink_ = nullptr;  // weak
  std::wstring name_;
};

#endif  // QUILLFEN_DSHOW_BASE_FILTER_H_
