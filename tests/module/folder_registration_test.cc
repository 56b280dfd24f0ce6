// Registration from any folder: the module copied into a folder whose name has spaces and
// letters outside every 8-bit Western code page registers its path letter for letter (wide text
// on the way in, the same text through the 8-bit calls), and COM loads it from there by class
// id; a folder whose name has no wide form (bytes that are not UTF-8) is refused with that
// reason before anything is written.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/module/module_library.h"
#include "tests/module/registry_reading.h"
#include "tests/support/scratch_dir.h"

namespace quillfen::module_test {
namespace {

using FolderRegistrationTest = CleanRegistry;

// The module copied into `folder` (made here); the copy's path.
std::string CopyModuleInto(const std::string& folder) {
  std::filesystem::create_directories(folder);
  const std::string copy = folder + "/quillfen.so";
  std::filesystem::copy_file(ModulePath(), copy);
  return copy;
}

// DllRegisterServer (or DllUnregisterServer) of the module at `path`, loaded for the call.
HRESULT RunExport(const std::string& path, const char* name) {
  HMODULE module = LoadLibraryA(path.c_str());
  if (module == nullptr) return E_FAIL;
  auto run = reinterpret_cast<LPFNCANUNLOADNOW>(
      reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
  const HRESULT hr = run != nullptr ? run() : E_FAIL;
  FreeLibrary(module);
  return hr;
}

// The server path as the wide calls read it.
std::wstring WideServerPath() {
  HKEY key = nullptr;
  const std::string name = kServerKey;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, std::wstring(name.begin(), name.end()).c_str(), 0, KEY_READ,
                    &key) != ERROR_SUCCESS) {
    return {};
  }
  WCHAR path[1024] = {};
  DWORD size = sizeof path - sizeof path[0];
  const LSTATUS status =
      RegQueryValueExW(key, nullptr, nullptr, nullptr, reinterpret_cast<LPBYTE>(path), &size);
  RegCloseKey(key);
  return status == ERROR_SUCCESS ? std::wstring(path) : std::wstring();
}

TEST_F(FolderRegistrationTest, RegistersAndCreatesFromAFolderOutsideTheCodePage) {
  qf_test::ScratchDir dir;
  ASSERT_FALSE(dir.path().empty());
  const std::string copy = CopyModuleInto(dir.path() + "/Фильтр захвата ü");
  ASSERT_EQ(RunExport(copy, "DllRegisterServer"), S_OK);

  const std::wstring wideFolder(dir.path().begin(), dir.path().end());  // ASCII
  EXPECT_EQ(WideServerPath(), wideFolder + L"/Фильтр захвата ü/quillfen.so");
  EXPECT_EQ(TextValue(kServerKey, nullptr), copy);

  // COM loads the copy the registration names.
  IBaseFilter* filter = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_QuillfenFilter, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                             reinterpret_cast<void**>(&filter)),
            S_OK);
  Dl_info info{};
  ASSERT_NE(dladdr(*reinterpret_cast<void* const*>(filter), &info), 0);
  EXPECT_EQ(std::filesystem::canonical(info.dli_fname), std::filesystem::canonical(copy));
  filter->Release();
  CoFreeUnusedLibraries();

  EXPECT_EQ(RunExport(copy, "DllUnregisterServer"), S_OK);
  EXPECT_FALSE(KeyExists(kClassKey));
}

TEST_F(FolderRegistrationTest, AFolderWithoutAWideFormIsRefusedWithItsReason) {
  qf_test::ScratchDir dir;
  ASSERT_FALSE(dir.path().empty());
  // "ü" in Latin-1: a byte that begins no UTF-8 sequence.
  const std::string copy = CopyModuleInto(dir.path() + "/Filter \xFC");
  EXPECT_EQ(RunExport(copy, "DllRegisterServer"), HRESULT_FROM_WIN32(ERROR_NO_UNICODE_TRANSLATION));
  EXPECT_EQ(standin::CountRegistryKeys(HKEY_CLASSES_ROOT), 0);
  EXPECT_TRUE(standin::MappedFilters().empty());
}

}  // namespace
}  // namespace quillfen::module_test
