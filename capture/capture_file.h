// CaptureFile: the one output sink of a capture, for both kinds of file (the Layer II stream
// and the WAV file, capture/capture_file_format.h). It is the only code that touches the file:
// the path rewrite, the open, appending whole units, the WAV header's rewrites, the cut back
// after a failed write, and the finish. What it writes and how it ended is on the capture's
// status board (capture/capture_status.h).
//
// Units: the producer hands over one whole unit per Append, in stream order (a Layer II frame;
// a run of whole sample pairs: a buffer of 48 kHz pairs, a converted frame of 1152 pairs).
//
// Surviving a crash: the file is unbuffered, and every unit reaches the system in one write as
// it is appended, so a host that is killed leaves every unit appended before it. A WAV file's
// header is made true on disk after the first append, after each further second of audio and
// when appending ends, so a file cut off at any moment is a valid WAV holding its samples up
// to its last second at least (the bytes after that are whole pairs past the data's declared
// end). A Layer II file holds whole frames only.
//
// A full disk, and every other failed write: the file is cut back to the end of its last
// whole unit, or, for WAV, of the last whole pair the failed write got onto the disk; the
// format's write message is logged once, the status says kWriteFailed with the system's error,
// and nothing more is written: later units are dropped until the finish, which still writes
// the WAV header's true sizes. At the size limit of WAV (4 GiB), the pairs that still fit are
// written, the format's full message is logged, the status says kSizeLimitReached, and later
// units are dropped likewise. A finished file thus always ends with its last whole unit and
// describes all of it.
//
// Threads: no lock of its own; the caller serialises Open, Append and Finish (the capture's
// file lock). The status board it writes may be read on any thread.
#ifndef QUILLFEN_CAPTURE_CAPTURE_FILE_H_
#define QUILLFEN_CAPTURE_CAPTURE_FILE_H_

#include <cstddef>
#include <cstdint>

#include "capture/capture_file_format.h"
#include "capture/capture_status.h"
#include "common/diagnostic_log.h"
#include "common/owned_file.h"

namespace quillfen {

class CaptureFile {
 public:
  // `log` and `status` must outlive the sink.
  CaptureFile(DiagnosticLog& log, CaptureStatusBoard& status) : log_(log), status_(status) {}
  ~CaptureFile();  // finishes a file that is still open
  CaptureFile(const CaptureFile&) = delete;
  CaptureFile& operator=(const CaptureFile&) = delete;

  // Creates (or truncates) the file of `format` at `path`, the caller's writable
  // zero-terminated buffer, whose extension becomes format.extension in place first
  // (RewriteExtension, common/output_path.h), so that afterwards it names the file; a WAV
  // file gets its header with the placeholder sizes. A file still open is finished first.
  // True when the file is open, and the status says kCapturing; false when it cannot be
  // created or its header cannot be written: the format's open message is logged and the
  // status says kCreateFailed with the system's error.
  bool Open(char* path, const CaptureFileFormat& format);

  // The same for a file named by its user (IFileSinkFilter): `path` in the system's wide form
  // (output_file_system.h), used exactly as given, its extension included. The status gives
  // the path in its 8-bit spelling, or none when it has no exact one (SpellFileName).
  bool OpenNamed(const wchar_t* path, const CaptureFileFormat& format);

  // Appends one whole unit of `count` bytes (WAV: whole pairs). Nothing once writing has
  // ended (a failure, the size limit) or while no file is open.
  void Append(const std::uint8_t* unit, std::size_t count);

  // Writes the WAV header's true sizes and closes the file; a failure here, or a file that was
  // removed while it was written, makes the status kWriteFailed (a removal is not logged: no
  // write failed). Then the status says kFinished unless it says otherwise already. Nothing
  // while no file is open.
  void Finish();

  bool isOpen() const { return file_ != nullptr; }
  // True while the file is open and takes what is appended.
  bool accepting() const { return file_ != nullptr && accepting_; }

 private:
  // Takes the stream `opened` (null when the open failed) as the capture's file and writes a
  // WAV header; `path` is the status's spelling of its name (null: none).
  bool Begin(std::FILE* opened, const char* path, const CaptureFileFormat& format);
  bool hasHeader() const { return format_.wavSampleRate != 0; }
  std::uint64_t fileBytes() const { return (hasHeader() ? kWavHeaderBytes : 0) + dataBytes_; }
  // Writes `count` bytes of `unit` at the end of the file. A short write keeps what the format
  // lets a unit keep, cuts the file back to it and ends the writing.
  void Write(const std::uint8_t* unit, std::size_t count);
  // Rewrites the WAV header for dataBytes_ at the file's start and returns to its end. False,
  // with the system's error in *error, when that fails.
  bool RewriteHeader(std::int32_t* error);
  // Makes the header's sizes true on disk when they are behind: at the first append, after
  // another second of audio, or whenever `now`.
  void UpdateHeader(bool now);
  // A write has failed: logs the format's message once per capture and tells the status.
  void WriteFailed(std::int32_t systemError);

  DiagnosticLog& log_;
  CaptureStatusBoard& status_;
  OwnedFile file_;
  CaptureFileFormat format_{};
  bool accepting_ = false;
  bool writeFailureLogged_ = false;
  std::uint64_t units_ = 0;
  std::uint64_t dataBytes_ = 0;        // unit bytes in the file, after its header
  std::uint64_t headerDataBytes_ = 0;  // the data size the header on disk gives
  bool headerTrue_ = false;            // false while the header holds the placeholders
};

}  // namespace quillfen

#endif  // QUILLFEN_CAPTURE_CAPTURE_FILE_H_
