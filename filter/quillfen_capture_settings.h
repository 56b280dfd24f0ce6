// IQuillfenCaptureSettings: the filter's private interface through which any program sets what
// the filter's captures write (the kind of file, the Layer II bit rate, the file the graph
// captures into) with plain values, without the raw addresses of the control channel
// (filter/control_command.h). The filter's property page uses it, and the filter keeps these
// settings in a saved graph (IPersistStream).
//
// A program reaches it with QueryInterface(IID_IQuillfenCaptureSettings) on the filter, like any
// COM interface of it; on an aggregated filter it goes through the outer object. The calls may
// come from any thread at any moment and log what they change.
//
// One set of settings. The mode and the bit rate are the ones commands 3 and 2 set, and the
// kind and name of IFileSinkFilter are these too: a change through any of them is seen through
// all. A change takes effect at the next capture start; a capture that runs keeps what it
// started with.
//
// The file. With a file set, the filter captures from each start of its streaming (the graph
// leaving the stopped state with both pins connected) to the graph's stop into exactly that
// file, created or truncated, its name used as given (no extension is rewritten), in the mode
// and at the bit rate set at that start: the bytes a control-channel capture of the same
// buffers writes. Such a capture and the host's (command 1) exclude each other:
//   - command 1 while the graph's capture runs is ignored (Notify still answers S_OK; the log
//     says so), so it neither starts a second capture nor ends the graph's;
//   - the graph's start while the host's capture runs fails, and with it the graph's Pause or
//     Run, with HRESULT_FROM_WIN32(ERROR_BUSY): the host's capture goes on untouched;
//   - a file that cannot be created fails the start likewise, with the system's error as an
//     HRESULT (HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND), ...), and the capture status says why.
// IQuillfenCaptureStatus (filter/quillfen_capture_status.h) tells which capture its answers are
// about (its `origin`).
#ifndef QUILLFEN_FILTER_QUILLFEN_CAPTURE_SETTINGS_H_
#define QUILLFEN_FILTER_QUILLFEN_CAPTURE_SETTINGS_H_

#include "platform/platform.h"

// {ADB71F97-4684-4A6C-8A62-8DD4FC88B36C}
inline constexpr IID IID_IQuillfenCaptureSettings{
    0xADB71F97, 0x4684, 0x4A6C, {0x8A, 0x62, 0x8D, 0xD4, 0xFC, 0x88, 0xB3, 0x6C}};

// The kinds of file, as AudioMode gives them.
enum QuillfenCaptureMode : LONG {
  QUILLFEN_MODE_MPEG = 0,   // MPEG-1 Layer II, 44.1 kHz stereo
  QUILLFEN_MODE_WAV48 = 1,  // WAV holding the 48 kHz input unchanged
  QUILLFEN_MODE_WAV44 = 2,  // WAV holding the input converted to 44.1 kHz
};

// The longest file name the filter takes, in UTF-16 units without the terminating zero: the
// longest path Windows allows.
inline constexpr LONG kQuillfenMaxFileNameUnits = 32767;

struct IQuillfenCaptureSettings : public IUnknown {
  // The mode of the next capture: 0, 1 or 2 (a command 3 value other than 0 and 1, which
  // captures WAV at 44.1 kHz, reads as 2). S_OK; E_POINTER for null.
  virtual HRESULT STDMETHODCALLTYPE GetAudioMode(LONG* mode) = 0;
  // S_OK; E_INVALIDARG for a value other than 0, 1 and 2 (nothing changes).
  virtual HRESULT STDMETHODCALLTYPE SetAudioMode(LONG mode) = 0;

  // The bit rate of the next MPEG capture in kbit/s: 32, 48, 56, 64, 80, 96, 112, 128, 160,
  // 192, 224 (the default), 256, 320 or 384; 0 when command 2 set an index outside 1 to 14,
  // with which an MPEG start fails. S_OK; E_POINTER for null.
  virtual HRESULT STDMETHODCALLTYPE GetBitrate(LONG* kbps) = 0;
  // S_OK; E_INVALIDARG for a rate not in that list (nothing changes).
  virtual HRESULT STDMETHODCALLTYPE SetBitrate(LONG kbps) = 0;

  // The file the graph captures into: a copy from CoTaskMemAlloc, which the caller frees, and
  // S_OK; null and S_FALSE when no file is set. E_POINTER for null; E_OUTOFMEMORY.
  virtual HRESULT STDMETHODCALLTYPE GetCaptureFile(LPWSTR* path) = 0;
  // Sets the file (UTF-16, zero-terminated; any name the system allows, as long as
  // kQuillfenMaxFileNameUnits). Null or empty: no file, and the graph captures nothing. S_OK;
  // HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE) for a longer name (nothing changes).
  virtual HRESULT STDMETHODCALLTYPE SetCaptureFile(LPCWSTR path) = 0;
};

#endif  // QUILLFEN_FILTER_QUILLFEN_CAPTURE_SETTINGS_H_
