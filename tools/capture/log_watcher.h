// LogWatcher: follows the filter's log file as it grows and notices the filter's report of a
// failed write to its capture file ("Could not write output wav file \n", "Could not write
// output mp2 file \n"), the one way the filter tells of it.
#ifndef QUILLFEN_TOOLS_CAPTURE_LOG_WATCHER_H_
#define QUILLFEN_TOOLS_CAPTURE_LOG_WATCHER_H_

#include <cstdio>
#include <string>

namespace quillfen {

class LogWatcher {
 public:
  explicit LogWatcher(const std::string& path) : path_(path) {}
  ~LogWatcher();
  LogWatcher(const LogWatcher&) = delete;
  LogWatcher& operator=(const LogWatcher&) = delete;

  // Reads what the log gained since the last call; true once a write failure was reported.
  bool SawWriteFailure();

 private:
  std::string path_;
  std::FILE* file_ = nullptr;
  std::string tail_;  // the end of what was read, for a message split between two reads
  bool failed_ = false;
};

}  // namespace quillfen

#endif  // QUILLFEN_TOOLS_CAPTURE_LOG_WATCHER_H_
