// LogWatcher: follows the filter's log file as it grows and notices the filter's report of a
// failed write to its capture file ("Could not write output wav file \n", "Could not write
// output mp2 file \n"), the one way the filter tells of it.
//
// The filter logs a line per buffer, and the host asks after every buffer: a call reads what
// the log gained in large pieces and stops at the first short read, so that it costs one read
// of the system while the log grows a line at a time.
#ifndef QUILLFEN_TOOLS_CAPTURE_LOG_WATCHER_H_
#define QUILLFEN_TOOLS_CAPTURE_LOG_WATCHER_H_

#include <string>

#include "tools/capture/appended_file.h"

namespace quillfen {

class LogWatcher {
 public:
  explicit LogWatcher(const std::string& path) : path_(path) {}
  LogWatcher(const LogWatcher&) = delete;
  LogWatcher& operator=(const LogWatcher&) = delete;

  // Reads what the log gained since the last call; true once a write failure was reported.
  bool SawWriteFailure();

 private:
  std::string path_;
  AppendedFile file_;
  std::string tail_;  // the end of what was read, for a message split between two reads
  bool failed_ = false;
};

}  // namespace quillfen

#endif  // QUILLFEN_TOOLS_CAPTURE_LOG_WATCHER_H_
