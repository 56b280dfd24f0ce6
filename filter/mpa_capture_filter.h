// CMpaCaptureFilter: the "DVD Quillfen" filter, an in-place transform that passes PCM audio
// through unchanged and captures it to a file while the host asks it to.
//
// COM identity: one object per filter instance, aggregatable. Interfaces and how to reach them
// (QueryInterface on the filter):
//   IUnknown, IBaseFilter (also for IMediaFilter and IPersist), IAMovieSetup   base classes
//   IMediaEventSink   the host's private control channel (filter/control_command.h);
//                     logs "Get Media event sink interface\n"
//   IReferenceClock   the filter's clock (filter/slaved_clock.h); logs "Get Reference clock
//                     interface\n"
//   IQuillfenLog      attaching the diagnostic log (filter/quillfen_log.h); logs nothing
//   IQuillfenCaptureStatus  what became of the capture (filter/quillfen_capture_status.h);
//                     logs nothing
//   IQuillfenCaptureSettings  mode, bit rate and the graph's file, as plain values
//                     (filter/quillfen_capture_settings.h)
//   IFileSinkFilter   the file the graph captures into, and its kind as a media type
//                     (filter/file_sink_type.h); the graph's run to its stop is then a capture
//   IPersistStream    the settings in a saved graph (filter/settings_record.h)
//   ISpecifyPropertyPages  the property page (filter/property_page_class.h); on Windows only,
//                     the stand-in has no page to show
//   IQualityControl   not answered (E_NOINTERFACE): it is the quality sink the filter gives
//                     its pins at every start of streaming, and quality messages from
//                     downstream end there.
// Every interface passes QueryInterface, AddRef and Release to the owner: the aggregating
// object when there is one, else the filter's own non-delegating IUnknown.
//
// Media: both pins accept any type with a FORMAT_WaveFormatEx block of at least 18 bytes (and
// whatever the other side's peer accepts). Every buffer goes downstream unchanged; the capture
// intake takes only 16-bit stereo PCM at 48000 Hz and logs "Non supported wave stream\n" for
// other connections while a capture runs. No buffer reaches the intake unless the output pin
// is connected and the filter paused or running.
//
// Lifetime: CreateInstance makes the object; the Release that brings its count to 0 deletes
// it. A capture still running then is finished (everything queued written, its file completed
// and closed, the capture's writer thread ended), and a log still attached is closed. No thread
// of the filter outlives it.
//
// Threads: the host's control thread (IMediaEventSink::Notify, IQuillfenLog), any thread of the
// host (IQuillfenCaptureStatus), the upstream
// streaming thread (Transform, inside the receive lock), the graph's threads (state changes,
// StartStreaming / StopStreaming inside the receive lock, clock calls) and whatever thread
// sends quality messages. The filter's own: the clock's advise thread, for its whole life, and
// the capture's writer thread, from a capture's start to its stop, which alone writes the file.
#ifndef QUILLFEN_FILTER_MPA_CAPTURE_FILTER_H_
#define QUILLFEN_FILTER_MPA_CAPTURE_FILTER_H_

#include <atomic>
#include <mutex>
#include <string>

#include "capture/capture_front_end.h"
#include "common/diagnostic_log.h"
#include "dshow/trans_in_place_filter.h"
#include "filter/quillfen_capture_settings.h"
#include "filter/quillfen_capture_status.h"
#include "filter/quillfen_log.h"
#include "filter/slaved_clock.h"
#include "platform/platform.h"

// {6F1D2A30-58B4-4C7E-9A21-3D5E7B90C4F8}
inline constexpr CLSID CLSID_QuillfenFilter{
    0x6F1D2A30, 0x58B4, 0x4C7E, {0x9A, 0x21, 0x3D, 0x5E, 0x7B, 0x90, 0xC4, 0xF8}};

class CMpaCaptureFilter : public CTransInPlaceFilter,
                          public IMediaEventSink,
                          public IReferenceClock,
                          public IQualityControl,
                          public IQuillfenLog2,
                          public IQuillfenCaptureStatus,
                          public IQuillfenCaptureSettings,
                          public IFileSinkFilter,
                          public IPersistStream,
                          public ISpecifyPropertyPages {
 public:
  // The class factory's creation function. `outer`: the aggregating IUnknown or null. Returns
  // the new object (count 0) as its CUnknown; null with E_OUTOFMEMORY in *phr when there is no
  // memory for it. A failure of the construction stays in *phr and the object is still
  // returned, for the factory to destroy: E_OUTOFMEMORY when the clock's advise schedule cannot
  // be made, E_FAIL when its advise thread cannot be started.
  static CUnknown* CreateInstance(LPUNKNOWN outer, HRESULT* phr);
  // The same, for hosts and tests in the filter's own process that spend a capture stop's wait
  // their own way (capture/stop_wait.h), and may give the capture's writer a smaller queue and
  // a gate (capture/write_behind_file.h); the class factory's filters sleep on the calling
  // thread and queue 10 s of audio.
  static CUnknown* CreateInstance(LPUNKNOWN outer, HRESULT* phr, quillfen::StopSleeper sleeper,
                                  quillfen::WriteBehindConfig writeBehind = {});

  ~CMpaCaptureFilter() override;

  QUILLFEN_DELEGATING_IUNKNOWN
  HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

  // IMediaEventSink: the control channel (filter/control_command.h); always S_OK. A stop while
  // the filter does not stream (stopped, or paused with a pin unconnected) finishes the file at
  // once, since no buffer can be inside the filter then; while it streams the stop waits
  // 2000 ms first (capture/stop_wait.h). Takes no lock of the filter, so it may be called from
  // inside a delivery downstream.
  HRESULT STDMETHODCALLTYPE Notify(long EventCode, LONG_PTR EventParam1,
                                   LONG_PTR EventParam2) override;

  // IReferenceClock.
  HRESULT STDMETHODCALLTYPE GetTime(REFERENCE_TIME* pTime) override;
  HRESULT STDMETHODCALLTYPE AdviseTime(REFERENCE_TIME baseTime, REFERENCE_TIME streamTime,
                                       HEVENT hEvent, DWORD_PTR* pdwAdviseCookie) override;
  HRESULT STDMETHODCALLTYPE AdvisePeriodic(REFERENCE_TIME startTime, REFERENCE_TIME periodTime,
                                           HSEMAPHORE hSemaphore,
                                           DWORD_PTR* pdwAdviseCookie) override;
  HRESULT STDMETHODCALLTYPE Unadvise(DWORD_PTR dwAdviseCookie) override;

  // IQualityControl, the pins' quality sink. Notify logs "QualityControl notify\n" and does
  // nothing else with the message; SetSink stores nothing. Both S_OK.
  HRESULT STDMETHODCALLTYPE Notify(IBaseFilter* pSelf, Quality q) override;
  HRESULT STDMETHODCALLTYPE SetSink(IQualityControl* piqc) override;

  // IQuillfenLog and IQuillfenLog2.
  HRESULT STDMETHODCALLTYPE AttachLog(LPCSTR path) override;
  HRESULT STDMETHODCALLTYPE DetachLog() override;
  HRESULT STDMETHODCALLTYPE GetLogError(LONG* error) override;

  // IQuillfenCaptureStatus, on any thread.
  HRESULT STDMETHODCALLTYPE GetCaptureStatus(QuillfenCaptureStatus* status) override;
  HRESULT STDMETHODCALLTYPE GetCapturePath(LPSTR path, DWORD capacity, DWORD* length) override;

  // IQuillfenCaptureSettings (filter/quillfen_capture_settings.h), on any thread.
  HRESULT STDMETHODCALLTYPE GetAudioMode(LONG* mode) override;
  HRESULT STDMETHODCALLTYPE SetAudioMode(LONG mode) override;
  HRESULT STDMETHODCALLTYPE GetBitrate(LONG* kbps) override;
  HRESULT STDMETHODCALLTYPE SetBitrate(LONG kbps) override;
  HRESULT STDMETHODCALLTYPE GetCaptureFile(LPWSTR* path) override;
  HRESULT STDMETHODCALLTYPE SetCaptureFile(LPCWSTR path) override;

  // IFileSinkFilter. SetFileName: the graph's file (as SetCaptureFile, but a name is required:
  // E_POINTER for null, E_INVALIDARG for an empty one) and, when `pmt` is given, the kind of
  // file it names (filter/file_sink_type.h; VFW_E_TYPE_NOT_ACCEPTED for another type, and
  // nothing changes). GetCurFile: a copy of the name from CoTaskMemAlloc and, when `pmt` is
  // given, the type of the file the current settings write (its format block the caller's to
  // free); with no file set E_FAIL, *ppszFileName null and `pmt` zeroed. E_POINTER for a null
  // `ppszFileName`; E_OUTOFMEMORY.
  HRESULT STDMETHODCALLTYPE SetFileName(LPCOLESTR pszFileName, const AM_MEDIA_TYPE* pmt) override;
  HRESULT STDMETHODCALLTYPE GetCurFile(LPOLESTR* ppszFileName, AM_MEDIA_TYPE* pmt) override;

  // IPersist of IBaseFilter and of IPersistStream: CLSID_QuillfenFilter.
  HRESULT STDMETHODCALLTYPE GetClassID(CLSID* pClassID) override;
  // IPersistStream: the settings record (filter/settings_record.h). IsDirty: S_OK when a
  // setting changed (by any interface, the control channel's commands 2 and 3 included) since
  // the last Load or the last Save that cleared it, else S_FALSE. Load: reads one record
  // (leaving the stream after it) and takes its settings; a record of a later version is
  // refused with VFW_E_INVALID_FILE_VERSION, any other that is not whole and sound with
  // VFW_E_INVALID_FILE_FORMAT, a failing stream with its own answer: then nothing changes and
  // the stream is put back where it was (when it can seek). Save: writes the record; E_UNEXPECTED
  // when command 2 set a bit-rate index outside 1 to 14, which no record holds; a stream that
  // takes less than the whole record, STG_E_MEDIUMFULL. GetSizeMax: the longest record.
  // E_POINTER for null.
  HRESULT STDMETHODCALLTYPE IsDirty() override;
  HRESULT STDMETHODCALLTYPE Load(IStream* pStm) override;
  HRESULT STDMETHODCALLTYPE Save(IStream* pStm, BOOL fClearDirty) override;
  HRESULT STDMETHODCALLTYPE GetSizeMax(ULARGE_INTEGER* pcbSize) override;

  // ISpecifyPropertyPages: the pages of filter/property_page_class.h, from CoTaskMemAlloc.
  // E_POINTER; E_OUTOFMEMORY.
  HRESULT STDMETHODCALLTYPE GetPages(CAUUID* pPages) override;

  // The hooks of the in-place transform that the filter answers itself.
  const AMOVIESETUP_FILTER* GetSetupData() override;  // none: IAMovieSetup answers S_FALSE
  // S_OK for a FORMAT_WaveFormatEx block of at least 18 bytes, else E_INVALIDARG.
  HRESULT CheckInputType(const CMediaType* mtIn) override;
  HRESULT CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut) override;  // S_OK
  // E_UNEXPECTED: the pins offer their peers' types instead.
  HRESULT GetMediaType(int position, CMediaType* pMediaType) override;
  // With a file set (IFileSinkFilter, IQuillfenCaptureSettings) starts the graph's capture
  // into it, and fails when it cannot start (filter/quillfen_capture_settings.h). Then makes
  // the filter's IQualityControl the quality sink of each pin that exists. S_OK.
  HRESULT StartStreaming() override;
  // Finishes the graph's capture, then writes "\n--- Close Log --- \n" to an attached log,
  // closes and detaches it. S_OK.
  HRESULT StopStreaming() override;
  // The capture intake of one received buffer; always S_OK, the buffer is not changed.
  using CTransInPlaceFilter::Transform;
  HRESULT Transform(IMediaSample* pSample) override;

  // The clock's private time (100-ns units), updated first (filter/slaved_clock.h).
  virtual REFERENCE_TIME GetPrivateTime();
  // The clock, for hosts and tests that look at its state.
  const quillfen::SlavedClock& Clock() const { return clock_; }

  // The capture front end, for hosts and tests that look at capture state.
  const quillfen::CaptureFrontEnd& FrontEnd() const { return frontEnd_; }

 private:
  CMpaCaptureFilter(LPUNKNOWN outer, HRESULT* phr, quillfen::StopSleeper sleeper,
                    quillfen::WriteBehindConfig writeBehind);

  // In this order: the clock's advise thread writes to the log until the clock ends it, and the
  // front end refers to both and may still log and touch the clock's state while it is
  // destroyed, its writer thread too until the front end has ended it.
  quillfen::DiagnosticLog log_;
  quillfen::SlavedClock clock_;
  quillfen::CaptureFrontEnd frontEnd_;
  // Takes a new file name (null or empty: none) when it is not too long; S_OK or the refusal.
  HRESULT StoreCaptureFile(LPCWSTR path);
  std::wstring CaptureFileName() const;

  // The graph's file; empty when none is set.
  mutable std::mutex fileNameLock_;
  std::wstring captureFile_;
  // A setting changed since the last Load or clearing Save (IPersistStream::IsDirty).
  std::atomic<bool> dirty_{false};
  // True from StopStreaming (and construction) to StartStreaming: no buffer can be inside the
  // filter, so a capture stop need not wait.
  std::atomic<bool> streamingEnded_{true};
};

#endif  // QUILLFEN_FILTER_MPA_CAPTURE_FILTER_H_
