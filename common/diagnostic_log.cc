#include "common/diagnostic_log.h"

#include <cerrno>
#include <cstdarg>
#include <cstddef>
#include <memory>
#include <new>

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
  va_list again;
  va_copy(again, args);
  errno = 0;
  const int length = std::vsnprintf(message_, sizeof message_, format, args);
  va_end(args);
  if (length < 0) {
    Check(false);  // a format the C runtime cannot render: nothing written
  } else if (static_cast<std::size_t>(length) < sizeof message_) {
    Check(std::fwrite(message_, 1, static_cast<std::size_t>(length), stream_.get()) ==
          static_cast<std::size_t>(length));
  } else {
    // Rare (a long path): the whole message once more, into a buffer of its own size, or
    // straight to the stream, in as many writes as the C runtime makes, when there is no
    // memory for one. Never cut.
    const std::size_t size = static_cast<std::size_t>(length) + 1;
    std::unique_ptr<char[]> whole(new (std::nothrow) char[size]);
    if (whole != nullptr && std::vsnprintf(whole.get(), size, format, again) == length) {
      Check(std::fwrite(whole.get(), 1, size - 1, stream_.get()) == size - 1);
    } else {
      Check(std::vfprintf(stream_.get(), format, again) >= 0);
    }
  }
  va_end(again);
}

}  // namespace quillfen
