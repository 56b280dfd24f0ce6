/*
 * Keeps the status record, the path and the origin for the next start behind one mutex. Started
 * and CreateFailed replace the whole record, Wrote overwrites its counts, and WritingEnded and
 * Finished change its state under conditions. The readers return copies, each under its own lock,
 * so values from two calls may belong to different captures when a start falls between them.
 */
#include "capture/capture_status.h"

#include <cstring>

namespace quillfen {

CaptureStatus CaptureStatusBoard::Read() const {
  std::lock_guard<std::mutex> guard(lock_);
  return status_;
}

std::string CaptureStatusBoard::path() const {
  std::lock_guard<std::mutex> guard(lock_);
  return path_;
}

bool CaptureStatusBoard::pathSpelled() const {
  std::lock_guard<std::mutex> guard(lock_);
  return pathSpelled_;
}

void CaptureStatusBoard::SetOrigin(CaptureOrigin origin) {
  std::lock_guard<std::mutex> guard(lock_);
  nextOrigin_ = origin;
}

std::size_t CaptureStatusBoard::CopyPath(char* out, std::size_t capacity) const {
  std::lock_guard<std::mutex> guard(lock_);
  // The strict comparison keeps a place for the zero: a path of 10 characters needs a capacity of
  // 11.
  if (out != nullptr && path_.size() < capacity) {
    std::memcpy(out, path_.c_str(), path_.size() + 1);
  }
  return path_.size();
}

void CaptureStatusBoard::Started(const char* path, CaptureMode mode, std::uint64_t bytes) {
  std::lock_guard<std::mutex> guard(lock_);
  status_ = CaptureStatus{CaptureState::kCapturing, mode, 0, bytes, 0, nextOrigin_};
  path_ = path != nullptr ? path : "";
  pathSpelled_ = path != nullptr;
}

void CaptureStatusBoard::CreateFailed(const char* path, CaptureMode mode,
                                      std::int32_t systemError) {
  std::lock_guard<std::mutex> guard(lock_);
  status_ = CaptureStatus{CaptureState::kCreateFailed, mode, 0, 0, systemError, nextOrigin_};
  path_ = path != nullptr ? path : "";
  pathSpelled_ = path != nullptr;
}

void CaptureStatusBoard::Wrote(std::uint64_t units, std::uint64_t bytes) {
  std::lock_guard<std::mutex> guard(lock_);
  status_.units = units;
  status_.bytes = bytes;
}

void CaptureStatusBoard::WritingEnded(CaptureState why, std::int32_t systemError) {
  std::lock_guard<std::mutex> guard(lock_);
  if (why == CaptureState::kWriteFailed) {
    // The first write failure keeps its error code; a later one changes nothing.
    if (status_.state != CaptureState::kWriteFailed) {
      status_.state = why;
      status_.systemError = systemError;
    }
  } else if (status_.state == CaptureState::kCapturing) {
    // Any other reason counts only while capturing, so it cannot replace a recorded failure.
    status_.state = why;
  }
}

void CaptureStatusBoard::Finished() {
  std::lock_guard<std::mutex> guard(lock_);
  if (status_.state == CaptureState::kCapturing) status_.state = CaptureState::kFinished;
}

}  // namespace quillfen
