// The registry's wide calls, over the 8-bit ones: names and REG_SZ data go through the
// stand-in's 8-bit code page, UTF-8, which holds every code point, so that a value reads the
// same through either kind of call, as the UTF-16 that Windows stores does.
#include <cstring>
#include <string>
#include <vector>

#include "platform/posix/registry.h"
#include "platform/posix/wide_text.h"

namespace {

using quillfen::standin::FromUtf8;
using quillfen::standin::ToUtf8;

// A wide name as the 8-bit calls take it (null stays null); false when it has no 8-bit form.
class NarrowName {
 public:
  explicit NarrowName(LPCWSTR name) : null_(name == nullptr) {
    ok_ = null_ || ToUtf8(name, &text_);
  }
  bool Ok() const { return ok_; }
  LPCSTR Get() const { return null_ ? nullptr : text_.c_str(); }

 private:
  bool null_;
  bool ok_ = true;
  std::string text_;
};

bool IsText(DWORD type) { return type == REG_SZ; }

}  // namespace

LSTATUS RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD reserved, LPWSTR, DWORD options,
                        REGSAM desired, LPSECURITY_ATTRIBUTES security, PHKEY result,
                        LPDWORD disposition) {
  const NarrowName name(subKey);
  if (!name.Ok()) return ERROR_NO_UNICODE_TRANSLATION;
  return RegCreateKeyExA(key, name.Get(), reserved, nullptr, options, desired, security, result,
                         disposition);
}

LSTATUS RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD options, REGSAM desired, PHKEY result) {
  const NarrowName name(subKey);
  if (!name.Ok()) return ERROR_NO_UNICODE_TRANSLATION;
  return RegOpenKeyExA(key, name.Get(), options, desired, result);
}

LSTATUS RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD reserved, DWORD type, const BYTE* data,
                       DWORD size) {
  if (data == nullptr && size != 0) return ERROR_INVALID_PARAMETER;
  const NarrowName name(valueName);
  if (!name.Ok()) return ERROR_NO_UNICODE_TRANSLATION;
  if (!IsText(type) || size == 0) {
    return RegSetValueExA(key, name.Get(), reserved, type, data, size);
  }
  // The units as given, their terminating null (when counted in `size`) included.
  std::wstring units(size / sizeof(WCHAR), L'\0');
  std::memcpy(units.data(), data, units.size() * sizeof(WCHAR));
  std::string text;
  if (!ToUtf8(units, &text)) return ERROR_NO_UNICODE_TRANSLATION;
  return RegSetValueExA(key, name.Get(), reserved, type, reinterpret_cast<const BYTE*>(text.data()),
                        static_cast<DWORD>(text.size()));
}

LSTATUS RegQueryValueExW(HKEY key, LPCWSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                         LPDWORD size) {
  if (data != nullptr && size == nullptr) return ERROR_INVALID_PARAMETER;
  const NarrowName name(valueName);
  if (!name.Ok()) return ERROR_NO_UNICODE_TRANSLATION;
  DWORD storedType = REG_NONE;
  DWORD storedSize = 0;
  LSTATUS status = RegQueryValueExA(key, name.Get(), reserved, &storedType, nullptr, &storedSize);
  if (status != ERROR_SUCCESS) return status;
  std::vector<BYTE> stored(storedSize);
  status = RegQueryValueExA(key, name.Get(), reserved, &storedType, stored.data(), &storedSize);
  if (status != ERROR_SUCCESS) return status;
  if (type != nullptr) *type = storedType;

  std::wstring wide;
  const BYTE* bytes = stored.data();
  DWORD needed = storedSize;
  if (IsText(storedType)) {
    if (!FromUtf8(std::string(stored.begin(), stored.end()), &wide)) {
      return ERROR_NO_UNICODE_TRANSLATION;
    }
    bytes = reinterpret_cast<const BYTE*>(wide.data());
    needed = static_cast<DWORD>(wide.size() * sizeof(WCHAR));
  }
  if (size == nullptr) return ERROR_SUCCESS;
  const DWORD room = *size;
  *size = needed;
  if (data == nullptr) return ERROR_SUCCESS;
  if (room < needed) return ERROR_MORE_DATA;
  if (needed != 0) std::memcpy(data, bytes, needed);
  return ERROR_SUCCESS;
}

LSTATUS RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameSize, LPDWORD reserved,
                      LPWSTR, LPDWORD, PFILETIME lastWriteTime) {
  if (name == nullptr || nameSize == nullptr) return ERROR_INVALID_PARAMETER;
  // A key name has at most 255 characters, each at most 4 bytes in UTF-8.
  char narrow[1024];
  DWORD narrowSize = sizeof narrow;
  const LSTATUS status =
      RegEnumKeyExA(key, index, narrow, &narrowSize, reserved, nullptr, nullptr, lastWriteTime);
  if (status != ERROR_SUCCESS) return status;
  std::wstring wide;
  if (!FromUtf8(std::string(narrow, narrowSize), &wide)) return ERROR_NO_UNICODE_TRANSLATION;
  // *nameSize counts characters: the room includes the null, the answer does not.
  if (wide.size() + 1 > *nameSize) return ERROR_MORE_DATA;
  std::memcpy(name, wide.c_str(), (wide.size() + 1) * sizeof(WCHAR));
  *nameSize = static_cast<DWORD>(wide.size());
  return ERROR_SUCCESS;
}

LSTATUS RegDeleteKeyW(HKEY key, LPCWSTR subKey) {
  const NarrowName name(subKey);
  if (!name.Ok()) return ERROR_NO_UNICODE_TRANSLATION;
  return RegDeleteKeyA(key, name.Get());
}
