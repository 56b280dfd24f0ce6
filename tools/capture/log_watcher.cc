#include "tools/capture/log_watcher.h"

namespace quillfen {

namespace {

constexpr char kWriteFailure[] = "Could not write output ";

}  // namespace

LogWatcher::~LogWatcher() {
  if (file_ != nullptr) std::fclose(file_);
}

bool LogWatcher::SawWriteFailure() {
  if (failed_) return true;
  if (file_ == nullptr) {
    file_ = std::fopen(path_.c_str(), "rb");
    if (file_ == nullptr) return false;
  }
  char chunk[4096];
  std::size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof chunk, file_)) > 0) {
    tail_.append(chunk, got);
    if (tail_.find(kWriteFailure) != std::string::npos) {
      failed_ = true;
      return true;
    }
    const std::size_t keep = sizeof kWriteFailure;
    if (tail_.size() > keep) tail_.erase(0, tail_.size() - keep);
  }
  std::clearerr(file_);  // at the end for now; the filter may write more
  return false;
}

}  // namespace quillfen
