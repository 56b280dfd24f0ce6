#include "common/diagnostic_log.h"

#include <cstdarg>

namespace quillfen {

DiagnosticLog::~DiagnosticLog() = default;

void DiagnosticLog::Attach(std::FILE* stream) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Attaching the stream that is already attached keeps it open.
  if (stream_.get() != stream) stream_.reset(stream);
}

void DiagnosticLog::Close(const char* last_text) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (stream_ == nullptr) return;
  if (last_text != nullptr) std::fputs(last_text, stream_.get());
  stream_.reset();
}

bool DiagnosticLog::IsAttached() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return stream_ != nullptr;
}

void DiagnosticLog::Write(const char* text) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (stream_ != nullptr) std::fputs(text, stream_.get());
}

void DiagnosticLog::Printf(const char* format, ...) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (stream_ == nullptr) return;
  va_list args;
  va_start(args, format);
  std::vfprintf(stream_.get(), format, args);
  va_end(args);
}

}  // namespace quillfen
