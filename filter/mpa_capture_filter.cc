// CMpaCaptureFilter's COM identity and lifetime, and the interfaces it forwards to its parts.
#include "filter/mpa_capture_filter.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <new>
#include <utility>

#include "filter/control_command.h"
#include "filter/property_page_class.h"

CUnknown* CMpaCaptureFilter::CreateInstance(LPUNKNOWN outer, HRESULT* phr) {
  return CreateInstance(outer, phr, quillfen::SleepOnCallingThread);
}

CUnknown* CMpaCaptureFilter::CreateInstance(LPUNKNOWN outer, HRESULT* phr,
                                            quillfen::StopSleeper sleeper,
                                            quillfen::WriteBehindConfig writeBehind) {
  HRESULT ignored = S_OK;
  if (phr == nullptr) phr = &ignored;
  auto* filter =
      new (std::nothrow) CMpaCaptureFilter(outer, phr, std::move(sleeper), std::move(writeBehind));
  if (filter == nullptr) {
    *phr = E_OUTOFMEMORY;
    return nullptr;
  }
  return filter;
}

CMpaCaptureFilter::CMpaCaptureFilter(LPUNKNOWN outer, HRESULT* phr, quillfen::StopSleeper sleeper,
                                     quillfen::WriteBehindConfig writeBehind)
    // The filter never writes into a buffer, so even a read-only upstream buffer can be shared
    // with downstream instead of copied.
    : CTransInPlaceFilter(nullptr, outer, CLSID_QuillfenFilter, phr, /*modifiesData=*/false),
      clock_(log_),
      frontEnd_(log_, clock_, std::move(sleeper), quillfen::AllocateNamedBuffer,
                quillfen::kWavMaxDataBytes, std::move(writeBehind)) {
  // The clock's timer period and advise thread come last, once every member they could reach
  // exists; their failure is the construction's, and the factory then destroys the object.
  const HRESULT clockResult = clock_.Start();
  if (FAILED(clockResult)) *phr = clockResult;
}

// The members go in reverse order: the front end first, which finishes a capture the host left
// running (no buffer can arrive any more; its writer thread writes what is queued, then ends),
// then the clock, which ends its timer period and its advise thread before its state goes, then
// the log both threads write to; the base classes delete the pins after them.
CMpaCaptureFilter::~CMpaCaptureFilter() = default;

HRESULT STDMETHODCALLTYPE CMpaCaptureFilter::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  if (riid == IID_IMediaEventSink) {
    log_.Write("Get Media event sink interface\n");
    return GetInterface(static_cast<IMediaEventSink*>(this), ppv);
  }
  if (riid == IID_IReferenceClock) {
    log_.Write("Get Reference clock interface\n");
    return GetInterface(static_cast<IReferenceClock*>(this), ppv);
  }
  if (riid == IID_IQuillfenLog || riid == IID_IQuillfenLog2) {
    return GetInterface(static_cast<IQuillfenLog2*>(this), ppv);
  }
  if (riid == IID_IQuillfenCaptureStatus) {
    return GetInterface(static_cast<IQuillfenCaptureStatus*>(this), ppv);
  }
  if (riid == IID_IQuillfenCaptureSettings) {
    return GetInterface(static_cast<IQuillfenCaptureSettings*>(this), ppv);
  }
  if (riid == IID_IFileSinkFilter) return GetInterface(static_cast<IFileSinkFilter*>(this), ppv);
  if (riid == IID_IPersistStream) return GetInterface(static_cast<IPersistStream*>(this), ppv);
  // A build without a page answers no ISpecifyPropertyPages rather than an empty list.
  if (riid == IID_ISpecifyPropertyPages && !quillfen::FilterPropertyPages().empty()) {
    return GetInterface(static_cast<ISpecifyPropertyPages*>(this), ppv);
  }
  // The filter's IQualityControl is its pins' quality sink only.
  if (riid == IID_IQualityControl) {
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  return CTransInPlaceFilter::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT STDMETHODCALLTYPE CMpaCaptureFilter::Notify(long EventCode, LONG_PTR EventParam1,
                                                    LONG_PTR EventParam2) {
  using quillfen::ControlCommand;
  switch (static_cast<ControlCommand>(EventCode)) {
    case ControlCommand::kStartOrStop: {
      // Streaming ends (StopStreaming) only once a Receive still inside the filter has left,
      // and starts again (StartStreaming) before the pins take a buffer: while it is ended the
      // filter holds no buffer. A Run after this point delivers into a capture whose flag is
      // down or whose file the intake's lock keeps apart from the finish. No lock of the
      // filter is taken: a host may send this from inside a delivery downstream, on the
      // streaming thread, while the graph's thread holds the filter lock in Stop and waits
      // for that very delivery.
      const bool stopped = streamingEnded_.load();
      frontEnd_.StartOrStop(
          reinterpret_cast<char*>(EventParam1), reinterpret_cast<std::int64_t*>(EventParam2),
          stopped ? quillfen::BuffersInFlight::kNone : quillfen::BuffersInFlight::kPossible);
      break;
    }
    case ControlCommand::kSetBitrate:
      frontEnd_.SetBitrate(static_cast<LONG>(EventParam2), reinterpret_cast<void**>(EventParam1));
      dirty_.store(true);
      break;
    case ControlCommand::kSetAudioMode:
      frontEnd_.SetAudioMode(static_cast<LONG>(EventParam1));
      dirty_.store(true);
      break;
    default:
      break;  // not a command of this channel: nothing changes
  }
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CMpaCaptureFilter::GetTime(REFERENCE_TIME* pTime) {
  return clock_.GetTime(pTime);
}

HRESULT STDMETHODCALLTYPE CMpaCaptureFilter::AdviseTime(REFERENCE_TIME baseTime,
                                                        REFERENCE_TIME streamTime, HEVENT hEvent,
                                                        DWORD_PTR* pdwAdviseCookie) {
  return clock_.AdviseTime(baseTime, streamTime, hEvent, pdwAdviseCookie);
}

HRESULT STDMETHODCALLTYPE CMpaCaptureFilter::AdvisePeriodic(REFERENCE_TIME startTime,
                                                            REFERENCE_TIME periodTime,
                                                            HSEMAPHORE hSemaphore,
                                                            DWORD_PTR* pdwAdviseCookie) {
  return clock_.AdvisePeriodic(startTime, periodTime, hSemaphore, pdwAdviseCookie);
}

HRESULT STDMETHODCALLTYPE CMpaCaptureFilter::Unadvise(DWORD_PTR dwAdviseCookie) {
  return clock_.Unadvise(dwAdviseCookie);
}

REFERENCE_TIME CMpaCaptureFilter::GetPrivateTime() { return clock_.GetPrivateTime(); }

HRESULT STDMETHODCALLTYPE CMpaCaptureFilter::AttachLog(LPCSTR path) {
  if (path == nullptr) return E_POINTER;
  if (path[0] == '\0') return E_INVALIDARG;
  // The previous log goes first, so that a path naming the same file starts it afresh.
  log_.Attach(nullptr);
  // Binary, so that every message reaches the file exactly as written, line breaks included, on
  // Windows as well (a text stream there would turn each "\n" into CR LF).
  errno = 0;
  std::FILE* stream = std::fopen(path, "wb");
  if (stream == nullptr) {
    log_.FailedToAttach(errno != 0 ? errno : EIO);
    return E_FAIL;
  }
  // Unbuffered: the host may read the log while the filter runs, and a crash loses nothing.
  std::setvbuf(stream, nullptr, _IONBF, 0);
  log_.Attach(stream);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CMpaCaptureFilter::DetachLog() {
  log_.Close();
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CMpaCaptureFilter::GetLogError(LONG* error) {
  if (error == nullptr) return E_POINTER;
  *error = static_cast<LONG>(log_.Error());
  return S_OK;
}

// The interface's values are the capture's own.
static_assert(QUILLFEN_CAPTURE_IDLE == static_cast<LONG>(quillfen::CaptureState::kIdle) &&
              QUILLFEN_CAPTURE_CAPTURING == static_cast<LONG>(quillfen::CaptureState::kCapturing) &&
              QUILLFEN_CAPTURE_FINISHED == static_cast<LONG>(quillfen::CaptureState::kFinished) &&
              QUILLFEN_CAPTURE_CREATE_FAILED ==
                  static_cast<LONG>(quillfen::CaptureState::kCreateFailed) &&
              QUILLFEN_CAPTURE_WRITE_FAILED ==
                  static_cast<LONG>(quillfen::CaptureState::kWriteFailed) &&
              QUILLFEN_CAPTURE_SIZE_LIMIT_REACHED ==
                  static_cast<LONG>(quillfen::CaptureState::kSizeLimitReached));
static_assert(sizeof(QuillfenCaptureStatus) == 32);

HRESULT STDMETHODCALLTYPE CMpaCaptureFilter::GetCaptureStatus(QuillfenCaptureStatus* status) {
  if (status == nullptr) return E_POINTER;
  const quillfen::CaptureStatus now = frontEnd_.status().Read();
  status->state = static_cast<LONG>(now.state);
  status->audioMode = static_cast<LONG>(now.mode);
  status->systemError = static_cast<LONG>(now.systemError);
  status->origin = static_cast<LONG>(now.origin);
  status->units = static_cast<LONGLONG>(now.units);
  status->bytes = static_cast<LONGLONG>(now.bytes);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CMpaCaptureFilter::GetCapturePath(LPSTR path, DWORD capacity,
                                                            DWORD* length) {
  if (path == nullptr && capacity != 0) return E_POINTER;
  if (!frontEnd_.status().pathSpelled()) {
    if (length != nullptr) *length = 0;
    return HRESULT_FROM_WIN32(ERROR_NO_UNICODE_TRANSLATION);
  }
  const std::size_t size = frontEnd_.status().CopyPath(path, capacity);
  if (length != nullptr) *length = static_cast<DWORD>(size);
  return size < capacity ? S_OK : HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
}
