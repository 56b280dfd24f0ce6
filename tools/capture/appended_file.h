// AppendedFile: a file that another writer appends to, read front to back as it grows with one
// system read per call, so that a watcher polling it once per buffer costs a single call when
// nothing new is there. One implementation per build (appended_file_posix.cc,
// appended_file_win.cc).
#ifndef QUILLFEN_TOOLS_CAPTURE_APPENDED_FILE_H_
#define QUILLFEN_TOOLS_CAPTURE_APPENDED_FILE_H_

#include <cstddef>
#include <string>

namespace quillfen {

class AppendedFile {
 public:
  AppendedFile() = default;
  ~AppendedFile();
  AppendedFile(const AppendedFile&) = delete;
  AppendedFile& operator=(const AppendedFile&) = delete;

  // Opens `path` for reading from its start; false when it cannot be opened (yet).
  bool Open(const std::string& path);
  bool isOpen() const { return fd_ >= 0; }
  // Reads what follows the last byte read, up to `maxBytes`, in one read of the system: fewer
  // bytes than asked means the end of what the writer has written so far. 0 at that end, on a
  // failed read, or when the file is not open.
  std::size_t ReadSome(char* out, std::size_t maxBytes);

 private:
  int fd_ = -1;
};

}  // namespace quillfen

#endif  // QUILLFEN_TOOLS_CAPTURE_APPENDED_FILE_H_
