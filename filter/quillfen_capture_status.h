// IQuillfenCaptureStatus: the filter's private interface through which a host asks what became
// of its capture: the state, the file written, what the file holds, and the system's error of
// a failure. The control channel (filter/control_command.h) answers S_OK to every command,
// also when a start fails; this is where a host learns how the start went and whether the
// file is being written.
//
// A host reaches it with QueryInterface(IID_IQuillfenCaptureStatus) on the filter, like any COM
// interface of it; on an aggregated filter it goes through the outer object as every other
// interface does. The calls may come from any thread at any moment, also while the capture
// writes (a property page may poll them): each copies a few fields under a lock of its own,
// which no write to the disk holds. They log nothing.
//
// The answers are about the running capture, or after its stop about the last one, until the
// next start attempt replaces them:
//
//   state                       units, bytes        systemError
//   IDLE      no start yet      0                   0
//   CAPTURING the file is open  what it holds       0
//             and takes the audio
//   FINISHED  stopped, the file what it holds       0
//             complete
//   CREATE_FAILED  the last start could not create  the system's reason, or 0 when the filter
//             its file (the filter stayed idle);    refused by itself (a bit-rate index outside
//             the path is the one it tried          1 to 14; no memory for the encoder)
//   WRITE_FAILED  a write failed (a full disk),     the system's reason
//             or the file was removed while it
//             was written: the file ends with its
//             last whole frame or pair, and nothing
//             more is written (the capture still
//             runs until command 1 stops it)
//   SIZE_LIMIT_REACHED  WAV: the data reached the   0
//             4 GiB the header can describe; the
//             file is whole, and nothing more is
//             written until the stop
//
// units are whole Layer II frames in an MPEG capture and sample pairs in a WAV capture; bytes
// is the file's length (a WAV file's 44-byte header included). systemError is errno on Linux
// and other POSIX systems, and a Win32 error code on Windows (ERROR_PATH_NOT_FOUND,
// ERROR_DISK_FULL, ...), as the C runtime recorded it.
#ifndef QUILLFEN_FILTER_QUILLFEN_CAPTURE_STATUS_H_
#define QUILLFEN_FILTER_QUILLFEN_CAPTURE_STATUS_H_

#include "platform/platform.h"

// {96FD8CD4-0D0C-4C6D-B342-C3BAB1F1887C}
inline constexpr IID IID_IQuillfenCaptureStatus{
    0x96FD8CD4, 0x0D0C, 0x4C6D, {0xB3, 0x42, 0xC3, 0xBA, 0xB1, 0xF1, 0x88, 0x7C}};

enum QuillfenCaptureState : LONG {
  QUILLFEN_CAPTURE_IDLE = 0,
  QUILLFEN_CAPTURE_CAPTURING = 1,
  QUILLFEN_CAPTURE_FINISHED = 2,
  QUILLFEN_CAPTURE_CREATE_FAILED = 3,
  QUILLFEN_CAPTURE_WRITE_FAILED = 4,
  QUILLFEN_CAPTURE_SIZE_LIMIT_REACHED = 5,
};

// Who started the capture the status is about. (A field that was reserved, and 0, before the
// graph could capture: a host that only uses the control channel reads 0 as before.)
enum QuillfenCaptureOrigin : LONG {
  QUILLFEN_ORIGIN_CONTROL_CHANNEL = 0,  // command 1
  QUILLFEN_ORIGIN_GRAPH = 1,            // the graph's run, into the file of IFileSinkFilter (see
                                        // filter/quillfen_capture_settings.h)
};

// The same 32 bytes in 32- and 64-bit builds.
struct QuillfenCaptureStatus {
  LONG state;        // a QuillfenCaptureState
  LONG audioMode;    // the capture's kind: 0 MPEG, 1 WAV at 48 kHz, 2 WAV at 44.1 kHz
  LONG systemError;  // see above; 0 when there is none
  LONG origin;       // a QuillfenCaptureOrigin: who started the capture
  LONGLONG units;    // whole frames (MPEG) or sample pairs (WAV) in the file
  LONGLONG bytes;    // the file's length
};

struct IQuillfenCaptureStatus : public IUnknown {
  // Fills *status. S_OK; E_POINTER for null.
  virtual HRESULT STDMETHODCALLTYPE GetCaptureStatus(QuillfenCaptureStatus* status) = 0;

  // The path of the capture's file as its start left it (the extension rewritten, so it names
  // the file written), 8-bit and zero-terminated, into `path`, which holds `capacity`
  // characters; empty before the first start. `*length`, when `length` is not null, receives
  // the path's length without the zero. S_OK when it fitted; HRESULT_FROM_WIN32(
  // ERROR_INSUFFICIENT_BUFFER) when it did not, with nothing written (ask again with
  // *length + 1); E_POINTER for a null `path` with a capacity other than 0. The graph's file
  // is named in UTF-16 (IFileSinkFilter): its path comes in the process's 8-bit code page on
  // Windows, UTF-8 elsewhere, and when the code page cannot spell it exactly, nothing is
  // written, *length is 0 and the answer HRESULT_FROM_WIN32(ERROR_NO_UNICODE_TRANSLATION)
  // (IFileSinkFilter::GetCurFile names it).
  virtual HRESULT STDMETHODCALLTYPE GetCapturePath(LPSTR path, DWORD capacity, DWORD* length) = 0;
};

#endif  // QUILLFEN_FILTER_QUILLFEN_CAPTURE_STATUS_H_
