// The output file's system calls on Linux and other POSIX systems.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "capture/output_file_system.h"
#include "platform/posix/wide_text.h"

namespace quillfen {

namespace {

// The UTF-8 form of the code points of `path` (the stand-in's 8-bit code page, as Linux names
// are); false, with *narrow empty, for one that is not a Unicode scalar value.
bool ToUtf8(const wchar_t* path, std::string* narrow) {
  if (standin::ToUtf8(path, narrow)) return true;
  narrow->clear();
  return false;
}

}  // namespace

std::FILE* CreateNamedFile(const wchar_t* path) {
  std::string narrow;
  if (!ToUtf8(path, &narrow)) {
    errno = EILSEQ;
    return nullptr;
  }
  return std::fopen(narrow.c_str(), "wb");
}

bool SpellFileName(const wchar_t* path, std::string* narrow) { return ToUtf8(path, narrow); }

void ClearFileError() { errno = 0; }

std::int32_t LastFileError() { return errno; }

bool TruncateOpenFile(std::FILE* file, std::uint64_t bytes) {
  return ::ftruncate(::fileno(file), static_cast<off_t>(bytes)) == 0;
}

std::int32_t LostFileError(std::FILE* file) {
  struct stat st;
  if (::fstat(::fileno(file), &st) != 0) return 0;
  // A removed file keeps its data for the open descriptor but has no link left.
  return S_ISREG(st.st_mode) && st.st_nlink == 0 ? ENOENT : 0;
}

}  // namespace quillfen
