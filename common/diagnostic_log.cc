#include "common/diagnostic_log.h"

#include <cerrno>
#include <cstdarg>

namespace quillfen {

DiagnosticLog::~DiagnosticLog() = default;

void DiagnosticLog::Attach(std::FILE* stream) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Attaching the stream that is already attached keeps it open.
  if (stream_.get() != stream) stream_.reset(stream);
  error_ = 0;
}

void DiagnosticLog::FailedToAttach(int error) {
  std::lock_guard<std::mutex> lock(mutex_);
  stream_.reset();
  error_ = error;
}

int DiagnosticLog::Error() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return error_;
}

void DiagnosticLog::Check(bool written) {
  // errno is the write's own: the lock keeps every other call of the log out meanwhile.
  if (!written && error_ == 0) error_ = errno != 0 ? errno : EIO;
}

void DiagnosticLog::Close(const char* last_text) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (stream_ == nullptr) return;
  if (last_text != nullptr) {
    errno = 0;
    Check(std::fputs(last_text, stream_.get()) >= 0);
  }
  errno = 0;
  Check(CloseOwnedFile(stream_) == 0);
}

bool DiagnosticLog::IsAttached() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return stream_ != nullptr;
}

void DiagnosticLog::Write(const char* text) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (stream_ == nullptr) return;
  errno = 0;
  Check(std::fputs(text, stream_.get()) >= 0);
}

void DiagnosticLog::Printf(const char* format, ...) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (stream_ == nullptr) return;
  va_list args;
  va_start(args, format);
  errno = 0;
  Check(std::vfprintf(stream_.get(), format, args) >= 0);
  va_end(args);
}

}  // namespace quillfen
