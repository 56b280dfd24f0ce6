// CBasePin: a pin's connection, media type agreement and IPin surface, with the pin's quality
// sink (IQualityControl).
//
// A connection is made by the connecting (output) pin: Connect agrees a media type, by the
// given complete type or by trying the types of this pin and then of the receiving pin that
// match a partial one, and the receiving pin accepts it in ReceiveConnection. Both sides then
// run CompleteConnect. Connections change only while the filter is stopped, under the filter
// lock. The pin counts its references on its filter.
//
// Subclasses must override CheckMediaType; they may override GetMediaType (default: no types),
// SetMediaType (stores the type), CheckConnect (directions differ), BreakConnect and
// CompleteConnect (nothing), Active, Inactive and Run (nothing), EnumMediaTypes and the
// IQualityControl methods.
#ifndef QUILLFEN_DSHOW_BASE_PIN_H_
#define QUILLFEN_DSHOW_BASE_PIN_H_

#include <atomic>
#include <string>

#include "dshow/crit_sec.h"
#include "dshow/media_type.h"
#include "dshow/unknown.h"
#include "platform/platform.h"

class CBaseFilter;

class CBasePin : public CUnknown, public IPin, public IQualityControl {
 public:
  // `lock`: the filter lock. *phr is left as it is on success.
  CBasePin(const char* objectName, CBaseFilter* filter, CCritSec* lock, HRESULT* phr,
           LPCWSTR pinName, PIN_DIRECTION direction);
  ~CBasePin() override;  // releases a connection that is still there

  QUILLFEN_DELEGATING_IUNKNOWN
  // IPin and IQualityControl.
  HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
  // A pin lives as long as its filter: its count is the filter's.
  ULONG STDMETHODCALLTYPE NonDelegatingAddRef() override;
  ULONG STDMETHODCALLTYPE NonDelegatingRelease() override;

  // IPin. Connect and ReceiveConnection answer VFW_E_ALREADY_CONNECTED, VFW_E_NOT_STOPPED, the
  // refusal of CheckConnect, the refusal of CheckMediaType for a complete type
  // (VFW_E_TYPE_NOT_ACCEPTED when it answered S_FALSE), or VFW_E_NO_ACCEPTABLE_TYPES when no type
  // of either pin was accepted.
  HRESULT STDMETHODCALLTYPE Connect(IPin* pReceivePin, const AM_MEDIA_TYPE* pmt) override;
  HRESULT STDMETHODCALLTYPE ReceiveConnection(IPin* pConnector, const AM_MEDIA_TYPE* pmt) override;
  // S_FALSE when not connected; VFW_E_NOT_STOPPED unless stopped.
  HRESULT STDMETHODCALLTYPE Disconnect() override;
  HRESULT STDMETHODCALLTYPE ConnectedTo(IPin** pPin) override;
  HRESULT STDMETHODCALLTYPE ConnectionMediaType(AM_MEDIA_TYPE* pmt) override;
  HRESULT STDMETHODCALLTYPE QueryPinInfo(PIN_INFO* pInfo) override;
  HRESULT STDMETHODCALLTYPE QueryDirection(PIN_DIRECTION* pPinDir) override;
  HRESULT STDMETHODCALLTYPE QueryId(LPWSTR* Id) override;
  // S_OK when CheckMediaType accepts the type, else S_FALSE.
  HRESULT STDMETHODCALLTYPE QueryAccept(const AM_MEDIA_TYPE* pmt) override;
  // The types of GetMediaType, position 0 upward.
  HRESULT STDMETHODCALLTYPE EnumMediaTypes(IEnumMediaTypes** ppEnum) override;
  // E_NOTIMPL: every input reaches every output.
  HRESULT STDMETHODCALLTYPE QueryInternalConnections(IPin** apPin, ULONG* nPin) override;
  // Input pins override these; the defaults answer S_OK, and NewSegment records the segment.
  HRESULT STDMETHODCALLTYPE EndOfStream() override;
  HRESULT STDMETHODCALLTYPE BeginFlush() override;
  HRESULT STDMETHODCALLTYPE EndFlush() override;
  HRESULT STDMETHODCALLTYPE NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop,
                                       double dRate) override;

  // IQualityControl. Notify: E_NOTIMPL unless a subclass handles quality. SetSink: the sink
  // for this pin's quality messages, held without a reference (it is usually the filter).
  HRESULT STDMETHODCALLTYPE Notify(IBaseFilter* pSelf, Quality q) override;
  HRESULT STDMETHODCALLTYPE SetSink(IQualityControl* piqc) override;

  // Must override: S_OK when the pin accepts `type`, else S_FALSE or a failure.
  virtual HRESULT CheckMediaType(const CMediaType* type) = 0;
  // May override: the pin's preferred type at `position` (0-based); VFW_S_NO_MORE_ITEMS past
  // the last, E_INVALIDARG below 0. Default: none.
  virtual HRESULT GetMediaType(int position, CMediaType* type);
  // May override: the agreed type; default stores it as the connection's.
  virtual HRESULT SetMediaType(const CMediaType* type);
  // May override: S_OK when `pin` may connect here; default checks that directions differ.
  virtual HRESULT CheckConnect(IPin* pin);
  // May override: undo what CheckConnect and CompleteConnect set up.
  virtual HRESULT BreakConnect();
  // May override: the connection to `receivePin` is made; a failure breaks it again.
  virtual HRESULT CompleteConnect(IPin* receivePin);
  // May override: the filter goes from stopped to paused, runs, stops.
  virtual HRESULT Active();
  virtual HRESULT Run(REFERENCE_TIME tStart);
  virtual HRESULT Inactive();
  // The version of this pin's type list, compared by its enumerators.
  virtual LONG GetMediaTypeVersion() { return typeVersion_.load(); }

  bool IsConnected() const { return connected_ != nullptr; }
  IPin* GetConnected() const { return connected_; }
  const CMediaType& CurrentMediaType() const { return mediaType_; }
  LPCWSTR Name() const { return name_.c_str(); }
  PIN_DIRECTION Direction() const { return direction_; }
  CBaseFilter* Filter() const { return filter_; }
  IQualityControl* QualitySink() const { return qualitySink_.load(); }
  REFERENCE_TIME SegmentStart() const { return segmentStart_; }
  REFERENCE_TIME SegmentStop() const { return segmentStop_; }
  double SegmentRate() const { return segmentRate_; }

 protected:
  void IncrementTypeVersion() { typeVersion_.fetch_add(1); }
  // Breaks the connection: BreakConnect, then the peer's reference goes.
  HRESULT DisconnectInternal();

  CBaseFilter* const filter_;
  CCritSec* const lock_;

 private:
  HRESULT AgreeMediaType(IPin* receivePin, const CMediaType* type);
  HRESULT AttemptConnection(IPin* receivePin, const CMediaType* type);
  HRESULT TryMediaTypes(IPin* receivePin, const CMediaType* partial, IEnumMediaTypes* types);

  const std::wstring name_;
  const PIN_DIRECTION direction_;
  IPin* connected_ = nullptr;  // with a reference
  CMediaType mediaType_;
  // Weak. Set on the graph's thread at a start of streaming, read on whatever thread a quality
  // message arrives from.
  std::atomic<IQualityControl*> qualitySink_{nullptr};
  std::atomic<LONG> typeVersion_{1};
  REFERENCE_TIME segmentStart_ = 0;
  REFERENCE_TIME segmentStop_ = 0x7FFFFFFFFFFFFFFF;
  double segmentRate_ = 1.0;
};

#endif  // QUILLFEN_DSHOW_BASE_PIN_H_
