// The output file's system calls on Linux and other POSIX systems.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "capture/output_file_system.h"

namespace quillfen {

namespace {

// The UTF-8 form of the code points of `path`; false for one that is not a Unicode scalar
// value (a surrogate, or beyond U+10FFFF).
bool ToUtf8(const wchar_t* path, std::string* narrow) {
  narrow->clear();
  for (const wchar_t* at = path; *at != L'\0'; ++at) {
    const auto c = static_cast<std::uint32_t>(*at);
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      narrow->clear();
      return false;
    }
    if (c < 0x80) {
      narrow->push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      narrow->push_back(static_cast<char>(0xC0 | (c >> 6)));
      narrow->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      narrow->push_back(static_cast<char>(0xE0 | (c >> 12)));
      narrow->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      narrow->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      narrow->push_back(static_cast<char>(0xF0 | (c >> 18)));
      narrow->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      narrow->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      narrow->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return true;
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
