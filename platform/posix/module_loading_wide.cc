// GetModuleFileNameW, over the 8-bit call: the loader's path, UTF-8 on Linux, as wide text.
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "platform/posix/module_loading.h"
#include "platform/posix/wide_text.h"
#include "platform/posix/win_error.h"

// Fetches the whole path into a buffer of its own first, so that `size` can be applied to the
// converted text, whose length may differ from that of the UTF-8.
DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size) {
  std::vector<char> narrow(PATH_MAX + 1);
  const DWORD length = GetModuleFileNameA(module, narrow.data(), static_cast<DWORD>(narrow.size()));
  if (length == 0) return 0;  // the last error is set
  std::wstring wide;
  // An answer as large as the buffer means a cut path, which is rejected before conversion because
  // it may end inside a UTF-8 sequence.
  if (length >= narrow.size() ||
      !quillfen::standin::FromUtf8(std::string(narrow.data(), length), &wide)) {
    SetLastError(length >= narrow.size() ? ERROR_INSUFFICIENT_BUFFER
                                         : ERROR_NO_UNICODE_TRANSLATION);
    return 0;
  }
  if (fileName == nullptr || size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  if (wide.size() >= size) {
    // size counts WCHAR units but memcpy counts bytes.
    std::memcpy(fileName, wide.data(), (size - 1) * sizeof(WCHAR));
    fileName[size - 1] = L'\0';
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  std::memcpy(fileName, wide.c_str(), (wide.size() + 1) * sizeof(WCHAR));
  return static_cast<DWORD>(wide.size());
}
