#include "tools/capture/log_watcher.h"

#include <cstddef>

namespace quillfen {

namespace {

// What both of the filter's write-failure messages begin with.
constexpr char kWriteFailure[] = "Could not write output ";
constexpr std::size_t kWriteFailureLength = sizeof kWriteFailure - 1;

}  // namespace

bool LogWatcher::SawWriteFailure() {
  if (failed_) return true;
  if (!file_.isOpen() && !file_.Open(path_)) return false;
  char chunk[16384];
  for (;;) {
    const std::size_t got = file_.ReadSome(chunk, sizeof chunk);
    if (got == 0) return false;
    tail_.append(chunk, got);
    if (tail_.find(kWriteFailure) != std::string::npos) {
      failed_ = true;
      return true;
    }
    // Keep only what could be the start of a message that the next read completes.
    if (tail_.size() >= kWriteFailureLength) {
      tail_.erase(0, tail_.size() - (kWriteFailureLength - 1));
    }
    // A short read is the end of what the filter has written so far.
    if (got < sizeof chunk) return false;
  }
}

}  // namespace quillfen
