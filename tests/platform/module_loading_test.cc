// The stand-in's library loading: handles, exports by name, file names and their errors.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "platform/platform.h"

namespace quillfen {
namespace {

// Checks library loading by using the platform library itself as the module, with its real path on
// disk as the expected file name. The tests load it, look up exports, ask for its name in narrow
// and wide form, and free it. Where an error code matters, the last error is first set to 0, so
// that a code left by an earlier call cannot satisfy the check.
std::string FullPath(const char* path) {
  char* full = realpath(path, nullptr);
  std::string result = full != nullptr ? full : "";
  std::free(full);
  return result;
}

TEST(ModuleLoading, LoadsFindsExportsAndNamesTheFile) {
  HMODULE module = LoadLibraryA(QUILLFEN_PLATFORM_LIBRARY);
  ASSERT_NE(module, nullptr);
  // The library's own SetLastError(DWORD), by its linker name.
  EXPECT_NE(GetProcAddress(module, "_Z12SetLastErrorj"), nullptr);
  for (const char* name : {"NoSuchExport", "malloc"}) {
    SCOPED_TRACE(name);  // malloc: a dependency's, not the module's own
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(module, name), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
  }

  char path[PATH_MAX];
  // The returned length leaves out the terminating null, so it equals the string's size.
  const DWORD length = GetModuleFileNameA(module, path, sizeof path);
  EXPECT_EQ(std::string(path), FullPath(QUILLFEN_PLATFORM_LIBRARY));
  EXPECT_EQ(length, std::string(path).size());

  // The wide form names the same file (the build's path is ASCII).
  WCHAR wide[PATH_MAX];
  EXPECT_EQ(GetModuleFileNameW(module, wide, PATH_MAX), length);
  EXPECT_EQ(std::wstring(wide), std::wstring(path, path + length));
  WCHAR wideSmall[8];
  SetLastError(0);
  // The size counts characters, not bytes: a buffer of 8 takes 7 characters and the null, and the
  // call answers 8.
  EXPECT_EQ(GetModuleFileNameW(module, wideSmall, 8), 8u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(std::wstring(wideSmall), std::wstring(path, path + 7));

  // Too small: cut, terminated, the size answered and the error set.
  char small[8];
  SetLastError(0);
  EXPECT_EQ(GetModuleFileNameA(module, small, sizeof small), sizeof small);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(std::string(small), std::string(path).substr(0, 7));
  EXPECT_TRUE(FreeLibrary(module));
}

TEST(ModuleLoading, NullHandleNamesTheProgram) {
  char path[PATH_MAX];
  ASSERT_GT(GetModuleFileNameA(nullptr, path, sizeof path), 0u);
  // On Linux this link leads to the running program, and realpath resolves it to the program's
  // file.
  EXPECT_EQ(std::string(path), FullPath("/proc/self/exe"));
}

TEST(ModuleLoading, RelativePathIsFixedAtLoad) {
  const std::string full = FullPath(QUILLFEN_PLATFORM_LIBRARY);
  const std::string directory = full.substr(0, full.rfind('/'));
  // Names the library only while its own directory is the current one.
  const std::string name = "./" + full.substr(full.rfind('/') + 1);
  char previous[PATH_MAX];
  ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
  ASSERT_EQ(chdir(directory.c_str()), 0);
  HMODULE module = LoadLibraryA(name.c_str());
  // Moves away before the name is asked for, so a relative path resolved only at that point would
  // come out wrong.
  ASSERT_EQ(chdir("/"), 0);
  ASSERT_NE(module, nullptr);
  char path[PATH_MAX];
  GetModuleFileNameA(module, path, sizeof path);
  EXPECT_EQ(std::string(path), full);
  FreeLibrary(module);
  // The working directory belongs to the whole process, so later tests need it put back.
  ASSERT_EQ(chdir(previous), 0);
}

TEST(ModuleLoading, FailuresSetTheLastError) {
  SetLastError(0);
  EXPECT_EQ(LoadLibraryA("/nonexistent/module.so"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  SetLastError(0);
  // An empty name is an invalid parameter, unlike a path to a file that does not exist.
  EXPECT_EQ(LoadLibraryA(""), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(FreeLibrary(nullptr));
  // The Win32 code goes into the low 16 bits: 2 becomes 0x80070002. Success is the exception and
  // maps to S_OK, not to 0x80070000.
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), QF_HRESULT(0x80070002));
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_SUCCESS), S_OK);
}

}  // namespace
}  // namespace quillfen
