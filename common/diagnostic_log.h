// DiagnosticLog: the optional text stream that every message of the system goes to.
//
// A filter starts with no stream attached; a host attaches one (a C runtime text stream that
// the log then owns). Every message is written only while a stream is attached, and the
// messages of the system appear exactly as given, with no prefix and no line handling of the
// log's own. Messages come from several threads (control, streaming, graph, the clock's advise
// thread) and the stream may be closed while they run, so each write and the close are
// serialised by the log's own lock.
//
// Each message reaches the stream in one write, before the call returns: a stream the host
// leaves unbuffered (so that a crash loses nothing) then costs one system call per message, and
// not one per character, as a C runtime's printf may hand them to an unbuffered stream.
#ifndef QUILLFEN_COMMON_DIAGNOSTIC_LOG_H_
#define QUILLFEN_COMMON_DIAGNOSTIC_LOG_H_

#include <cstddef>
#include <cstdio>
#include <mutex>

#include "common/owned_file.h"

namespace quillfen {

class DiagnosticLog {
 public:
  DiagnosticLog() = default;
  ~DiagnosticLog();  // closes a stream that is still attached
  DiagnosticLog(const DiagnosticLog&) = delete;
  DiagnosticLog& operator=(const DiagnosticLog&) = delete;

  // Attaches `stream` (owned from now on); a stream attached before is closed first.
  // nullptr just closes the current one.
  void Attach(std::FILE* stream);

  // Writes `last_text` (when not nullptr) and closes and detaches the stream; nothing happens
  // when none is attached.
  void Close(const char* last_text = nullptr);

  bool IsAttached() const;

  // The errno of the first write to the stream attached last that did not reach the system
  // (a full disk, a closed pipe), or the one given to FailedToAttach; 0 when none. A host that
  // asked for a log learns from it that the log is incomplete. Attach starts it afresh.
  int Error() const;

  // Detaches the current stream (closing it) and records `error`, the errno of a stream that
  // could not be opened for the log.
  void FailedToAttach(int error);

  // Writes `text` as it stands.
  void Write(const char* text);

  // printf-style message, formatted whole and written in one piece. Any length: one longer
  // than the log's own buffer is formatted again into one of its size.
  void Printf(const char* format, ...)
#if defined(__GNUC__)
      __attribute__((format(printf, 2, 3)))
#endif
      ;

 private:
  // Room for every message of the system but unusually long paths; guarded by mutex_.
  static constexpr std::size_t kMessageRoom = 1024;

  mutable std::mutex mutex_;
  OwnedFile stream_;
  int error_ = 0;
  char message_[kMessageRoom];

  // Keeps the errno of the first failed write; called with mutex_ held.
  void Check(bool written);
};

}  // namespace quillfen

#endif  // QUILLFEN_COMMON_DIAGNOSTIC_LOG_H_
