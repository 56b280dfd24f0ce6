// Reading the stand-in's registry and filter mapper record back in the module's tests, and a
// fixture that starts each test with both empty.
#ifndef QUILLFEN_TESTS_MODULE_REGISTRY_READING_H_
#define QUILLFEN_TESTS_MODULE_REGISTRY_READING_H_

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "tests/module/module_library.h"

namespace quillfen::module_test {

inline constexpr char kClassKey[] = "CLSID\\{6F1D2A30-58B4-4C7E-9A21-3D5E7B90C4F8}";
inline constexpr char kServerKey[] =
    "CLSID\\{6F1D2A30-58B4-4C7E-9A21-3D5E7B90C4F8}\\InprocServer32";

inline bool KeyExists(const std::string& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
    return false;
  }
  RegCloseKey(key);
  return true;
}

// The REG_SZ value `name` (null: the default value) of HKEY_CLASSES_ROOT\`path`; none when the
// key or the value is missing or the value is not REG_SZ text with its terminating null.
inline std::optional<std::string> TextValue(const std::string& path, const char* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  DWORD type = REG_NONE;
  std::vector<char> data(1024);
  auto size = static_cast<DWORD>(data.size());
  const LSTATUS status =
      RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(data.data()), &size);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS || type != REG_SZ || size == 0 || data[size - 1] != '\0') {
    return std::nullopt;
  }
  return std::string(data.data(), size - 1);
}

// The module's file as the registry should name it: its full path.
inline std::string ModuleFullPath() {
  char* full = realpath(ModulePath(), nullptr);
  std::string path = full != nullptr ? full : "";
  std::free(full);
  return path;
}

// Each test starts and ends with an empty registry and mapper record, both mappers there.
class CleanRegistry : public ::testing::Test {
 protected:
  void SetUp() override { Clean(); }
  void TearDown() override { Clean(); }
  static void Clean() {
    standin::ResetRegistry();
    standin::ResetFilterMappers();
  }
};

}  // namespace quillfen::module_test

#endif  // QUILLFEN_TESTS_MODULE_REGISTRY_READING_H_
