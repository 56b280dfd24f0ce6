#include "capture/wav_file.h"

#include <cstring>

#include "common/output_path.h"

namespace quillfen {

namespace {

constexpr std::uint32_t kRiffSizePlaceholder = 0x00FFFFFFu;
constexpr std::uint32_t kDataSizePlaceholder = 0x00FFFFF7u;
constexpr long kRiffSizeOffset = 4;
constexpr long kDataSizeOffset = 40;

void PutLe32(std::uint8_t* at, std::uint32_t value) {
  at[0] = static_cast<std::uint8_t>(value);
  at[1] = static_cast<std::uint8_t>(value >> 8);
  at[2] = static_cast<std::uint8_t>(value >> 16);
  at[3] = static_cast<std::uint8_t>(value >> 24);
}

void PutLe16(std::uint8_t* at, std::uint16_t value) {
  at[0] = static_cast<std::uint8_t>(value);
  at[1] = static_cast<std::uint8_t>(value >> 8);
}

void BuildHeader(std::uint8_t (&header)[kWavHeaderBytes], std::uint32_t sampleRate) {
  std::memcpy(header + 0, "RIFF", 4);
  PutLe32(header + 4, kRiffSizePlaceholder);
  std::memcpy(header + 8, "WAVE", 4);
  std::memcpy(header + 12, "fmt ", 4);
  PutLe32(header + 16, 16);  // format chunk size
  PutLe16(header + 20, 1);   // PCM
  PutLe16(header + 22, 2);   // channels
  PutLe32(header + 24, sampleRate);
  PutLe32(header + 28, sampleRate * 4);  // bytes per second
  PutLe16(header + 32, 4);               // block align
  PutLe16(header + 34, 16);              // bits per sample
  std::memcpy(header + 36, "data", 4);
  PutLe32(header + 40, kDataSizePlaceholder);
}

bool WriteLe32At(std::FILE* file, long offset, std::uint32_t value) {
  std::uint8_t bytes[4];
  PutLe32(bytes, value);
  return std::fseek(file, offset, SEEK_SET) == 0 && std::fwrite(bytes, 1, 4, file) == 4;
}

}  // namespace

WavCaptureFile::~WavCaptureFile() { FinishWavCapture(); }

int WavCaptureFile::OpenWavCapture(char* path, std::uint32_t sampleRate) {
  FinishWavCapture();  // never leak a file that is still open
  RewriteExtension(path, ".wav");
  file_.reset(std::fopen(path, "wb+"));
  if (file_ != nullptr) {
    // Unbuffered: every append reaches the file at once, so wavDataBytes counts exactly what
    // the file holds, even when a write fails.
    std::setvbuf(file_.get(), nullptr, _IONBF, 0);
    std::uint8_t header[kWavHeaderBytes];
    BuildHeader(header, sampleRate);
    if (std::fwrite(header, 1, sizeof header, file_.get()) != sizeof header) file_.reset();
  }
  if (file_ == nullptr) {
    log_.Write("Could not open output wav file \n");
    return -1;
  }
  wavDataBytes_ = 0;
  bytesPerSecond_ = sampleRate * 4;
  headerDataBytes_ = 0;
  headerTrue_ = false;
  writeFailureLogged_ = false;
  writeFailed_ = false;
  sizeLimitReached_ = false;
  return 0;
}

void WavCaptureFile::Append(const void* bytes, std::uint32_t count) {
  if (file_ == nullptr || count == 0 || sizeLimitReached_) return;
  if (count > maxDataBytes_ - wavDataBytes_) {
    log_.Write("Output wav file is full, audio not written \n");
    sizeLimitReached_ = true;
    return;
  }
  const std::size_t written = std::fwrite(bytes, 1, count, file_.get());
  if (written == count) {
    wavDataBytes_ += count;
  } else {
    NoteWriteFailure();
    // Keep only the whole pairs that reached the file and write on from their end (at most
    // three bytes back from where the failed write left the file).
    const std::uint32_t kept = static_cast<std::uint32_t>(written) & ~3u;
    wavDataBytes_ += kept;
    std::clearerr(file_.get());
    if (written != kept) std::fseek(file_.get(), -static_cast<long>(written - kept), SEEK_CUR);
  }
  // The sizes follow the samples onto the disk, never ahead of them.
  if (wavDataBytes_ != headerDataBytes_ &&
      (!headerTrue_ || wavDataBytes_ - headerDataBytes_ >= bytesPerSecond_)) {
    if (WriteSizes()) {
      headerDataBytes_ = wavDataBytes_;
      headerTrue_ = true;
    } else {
      NoteWriteFailure();
      std::clearerr(file_.get());
    }
  }
}

bool WavCaptureFile::WriteSizes() {
  // fpos_t, not a long offset: the data may pass 2 GiB where long has 32 bits.
  std::fpos_t end;
  if (std::fgetpos(file_.get(), &end) != 0) return false;
  const bool written = WriteLe32At(file_.get(), kRiffSizeOffset, wavDataBytes_ + 36) &&
                       WriteLe32At(file_.get(), kDataSizeOffset, wavDataBytes_);
  return std::fsetpos(file_.get(), &end) == 0 && written;
}

void WavCaptureFile::NoteWriteFailure() {
  writeFailed_ = true;
  if (!writeFailureLogged_) {
    log_.Write("Could not write output wav file \n");
    writeFailureLogged_ = true;
  }
}

void WavCaptureFile::FinishWavCapture() {
  if (file_ == nullptr) return;
  const bool patched = WriteLe32At(file_.get(), kRiffSizeOffset, wavDataBytes_ + 36) &&
                       WriteLe32At(file_.get(), kDataSizeOffset, wavDataBytes_);
  if (!patched && !writeFailureLogged_) log_.Write("Could not write output wav file \n");
  // The close writes what the stream still buffers, so it can fail too.
  if (CloseOwnedFile(file_) != 0 || !patched) writeFailed_ = true;
}

}  // namespace quillfen
