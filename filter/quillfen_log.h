// IQuillfenLog (and IQuillfenLog2, below): the filter's private interface through which a host
// attaches its diagnostic log.
//
// Every message of the filter goes to one optional text stream; a new filter has none. A host
// (the capture CLI's --log FILE, the tests) reaches this interface with
// QueryInterface(IID_IQuillfenLog) on the filter, like any COM interface of it; the call logs
// nothing and, on an aggregated filter, goes through the outer object as every other interface
// does. The filter closes and detaches the log at the next stop of streaming, after writing
// "\n--- Close Log --- \n" as its last text, and does not reopen it; a host that wants another
// log attaches again.
//
// The log is named by a path rather than handed over as an open stream, because on Windows the
// module carries its own C runtime: a stream opened by the host's runtime cannot be written by
// the module's.
#ifndef QUILLFEN_FILTER_QUILLFEN_LOG_H_
#define QUILLFEN_FILTER_QUILLFEN_LOG_H_

#include "platform/platform.h"

// {B3E27C51-0F4A-4D8B-A6C2-71D95E4F0A13}
inline constexpr IID IID_IQuillfenLog{
    0xB3E27C51, 0x0F4A, 0x4D8B, {0xA6, 0xC2, 0x71, 0xD9, 0x5E, 0x4F, 0x0A, 0x13}};

struct IQuillfenLog : public IUnknown {
  // Creates (or truncates) the file at `path`, an 8-bit zero-terminated path, and makes it
  // the filter's log; a log attached before is closed first, without a closing line. Each
  // message reaches the file as it is written (no buffering), so a host can read the log while
  // the filter runs.
  // S_OK; E_POINTER for a null path; E_INVALIDARG for an empty one; E_FAIL when the file cannot
  // be created (the filter then has no log, also when it had one before).
  virtual HRESULT STDMETHODCALLTYPE AttachLog(LPCSTR path) = 0;

  // Closes and detaches the log without writing anything. S_OK, also when none is attached.
  virtual HRESULT STDMETHODCALLTYPE DetachLog() = 0;
};

// {D15ED765-0858-41E4-99BF-0449801FF9B7}
inline constexpr IID IID_IQuillfenLog2{
    0xD15ED765, 0x0858, 0x41E4, {0x99, 0xBF, 0x04, 0x49, 0x80, 0x1F, 0xF9, 0xB7}};

// IQuillfenLog2: IQuillfenLog and what became of its messages. An interface of its own, because
// a published interface never changes: modules that answer only IID_IQuillfenLog have no such
// method. A host asks for IID_IQuillfenLog2 and goes without the log's errors where it is not
// answered.
struct IQuillfenLog2 : public IQuillfenLog {
  // Whether the log attached last took every message: `*error` receives 0 when it did, else
  // the C runtime's errno (the same numbers on both builds' runtimes: ENOSPC for a full disk,
  // EPIPE for a pipe whose reader has gone, ENOENT for a folder that is not there) of the
  // first message that did not reach the system, or of the AttachLog whose file could not be
  // created. Also after the filter has closed the log, until the next AttachLog. S_OK;
  // E_POINTER for a null `error`.
  virtual HRESULT STDMETHODCALLTYPE GetLogError(LONG* error) = 0;
};

#endif  // QUILLFEN_FILTER_QUILLFEN_LOG_H_
