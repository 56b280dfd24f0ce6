#include "capture/capture_file.h"

#include <string>

#include "capture/output_file_system.h"
#include "common/output_path.h"

namespace quillfen {

CaptureFile::~CaptureFile() { Finish(); }

bool CaptureFile::Open(char* path, const CaptureFileFormat& format) {
  Finish();  // never leak a file that is still open
  RewriteExtension(path, format.extension);
  ClearFileError();
  // "wb" for both kinds: a header is rewritten by seeking, which needs no reading.
  return Begin(std::fopen(path, "wb"), path, format);
}

bool CaptureFile::OpenNamed(const wchar_t* path, const CaptureFileFormat& format) {
  Finish();
  std::string spelled;
  const bool hasSpelling = SpellFileName(path, &spelled);
  ClearFileError();
  return Begin(CreateNamedFile(path), hasSpelling ? spelled.c_str() : nullptr, format);
}

bool CaptureFile::Begin(std::FILE* opened, const char* path, const CaptureFileFormat& format) {
  format_ = format;
  accepting_ = false;
  writeFailureLogged_ = false;
  units_ = 0;
  dataBytes_ = 0;
  headerDataBytes_ = 0;
  headerTrue_ = false;

  std::int32_t error = 0;
  file_.reset(opened);
  if (file_ == nullptr) {
    error = LastFileError();
  } else {
    // Unbuffered: each unit reaches the system in the write that appends it, so a process that
    // dies leaves every unit appended before, and a failed write is told by the unit it hit.
    std::setvbuf(file_.get(), nullptr, _IONBF, 0);
    if (hasHeader()) {
      std::uint8_t header[kWavHeaderBytes];
      BuildWavHeader(header, format_.wavSampleRate, std::nullopt);
      ClearFileError();
      if (std::fwrite(header, 1, sizeof header, file_.get()) != sizeof header) {
        error = LastFileError();
        file_.reset();
      }
    }
  }
  if (file_ == nullptr) {
    log_.Write(format_.openFailedMessage);
    status_.CreateFailed(path, format_.mode, error);
    return false;
  }
  accepting_ = true;
  status_.Started(path, format_.mode, fileBytes());
  return true;
}

void CaptureFile::Append(const std::uint8_t* unit, std::size_t count) {
  if (!accepting() || count == 0) return;
  const std::uint64_t room = format_.maxDataBytes - dataBytes_;
  if (count <= room) {
    Write(unit, count);
    if (accepting_) UpdateHeader(false);
    return;
  }
  // The size limit: the whole pieces that still fit, then no more.
  const std::uint64_t fits = format_.pieceBytes == 0 ? 0 : room - room % format_.pieceBytes;
  if (fits > 0) Write(unit, static_cast<std::size_t>(fits));
  if (accepting_) {
    accepting_ = false;
    if (format_.fullMessage != nullptr) log_.Write(format_.fullMessage);
    status_.WritingEnded(CaptureState::kSizeLimitReached, 0);
  }
  UpdateHeader(true);
}

void CaptureFile::Write(const std::uint8_t* unit, std::size_t count) {
  ClearFileError();
  const std::size_t written = std::fwrite(unit, 1, count, file_.get());
  if (written == count) {
    dataBytes_ += count;
    units_ += format_.pieceBytes != 0 ? count / format_.pieceBytes : 1;
    status_.Wrote(units_, fileBytes());
    return;
  }
  const std::int32_t error = LastFileError();
  // Of a unit cut short, only its whole pieces stay (none of a Layer II frame): the file is cut
  // back to them, so that it ends as a file of whole units.
  const std::size_t kept = format_.pieceBytes != 0 ? written - written % format_.pieceBytes : 0;
  dataBytes_ += kept;
  if (format_.pieceBytes != 0) units_ += kept / format_.pieceBytes;
  TruncateOpenFile(file_.get(), fileBytes());  // a device cannot be cut; it has no end to keep
  status_.Wrote(units_, fileBytes());
  accepting_ = false;
  WriteFailed(error);
  UpdateHeader(true);
}

void CaptureFile::UpdateHeader(bool now) {
  if (!hasHeader() || dataBytes_ == headerDataBytes_) return;
  const std::uint64_t second = std::uint64_t{format_.wavSampleRate} * kWavPairBytes;
  if (!now && headerTrue_ && dataBytes_ - headerDataBytes_ < second) return;
  std::int32_t error = 0;
  if (RewriteHeader(&error)) {
    headerDataBytes_ = dataBytes_;
    headerTrue_ = true;
  } else if (accepting_) {
    accepting_ = false;
    WriteFailed(error);
  }
}

bool CaptureFile::RewriteHeader(std::int32_t* error) {
  std::uint8_t header[kWavHeaderBytes];
  // The limit keeps the data within the 32 bits of the header's sizes.
  BuildWavHeader(header, format_.wavSampleRate, static_cast<std::uint32_t>(dataBytes_));
  std::FILE* const file = file_.get();
  std::clearerr(file);  // a failed write before leaves the stream's error set
  ClearFileError();
  // fpos_t, not a long offset: the data may pass 2 GiB where long has 32 bits.
  std::fpos_t end;
  bool done = std::fgetpos(file, &end) == 0;
  if (done) {
    done = std::fseek(file, 0, SEEK_SET) == 0 &&
           std::fwrite(header, 1, sizeof header, file) == sizeof header;
    if (!done) *error = LastFileError();
    if (std::fsetpos(file, &end) != 0 && done) {
      done = false;
      *error = LastFileError();
    }
  } else {
    *error = LastFileError();
  }
  return done;
}

void CaptureFile::WriteFailed(std::int32_t systemError) {
  if (!writeFailureLogged_) {
    log_.Write(format_.writeFailedMessage);
    writeFailureLogged_ = true;
  }
  status_.WritingEnded(CaptureState::kWriteFailed, systemError);
}

void CaptureFile::Finish() {
  if (file_ == nullptr) return;
  accepting_ = false;
  std::int32_t error = 0;
  if (hasHeader()) {
    if (RewriteHeader(&error)) {
      headerDataBytes_ = dataBytes_;
      headerTrue_ = true;
    } else {
      WriteFailed(error);
    }
  }
  // Not a failed write, so not logged as one; but the capture is not where its path says.
  if (const std::int32_t lost = LostFileError(file_.get()); lost != 0) {
    status_.WritingEnded(CaptureState::kWriteFailed, lost);
  }
  ClearFileError();
  if (CloseOwnedFile(file_) != 0) WriteFailed(LastFileError());
  status_.Finished();
}

}  // namespace quillfen
