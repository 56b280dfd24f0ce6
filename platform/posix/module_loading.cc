/*
 * Maps the Win32 module calls onto the dynamic loader, an HMODULE being the dlopen handle under
 * another type. LoadLibraryA makes a path absolute before opening it, and GetModuleFileNameA later
 * reads the name back from the loader's link map through LoadedPath. GetProcAddress compares link
 * maps as well, to tell a module's own exports from those of its dependencies. Failing calls set
 * the last error; successful ones do not touch it here.
 */
#include "platform/posix/module_loading.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/posix/win_error.h"

namespace {

void* Handle(HMODULE module) { return static_cast<void*>(module); }

// The path the loader knows `module` by; empty for the program itself.
bool LoadedPath(HMODULE module, std::string* path) {
  if (module != nullptr) {
    link_map* map = nullptr;
    if (dlinfo(Handle(module), RTLD_DI_LINKMAP, &map) != 0 || map == nullptr) return false;
    // The program's own link map has an empty name, so such a handle falls through to
    // /proc/self/exe, as null does.
    if (map->l_name != nullptr && map->l_name[0] != '\0') {
      *path = map->l_name;
      return true;
    }
  }
  char buffer[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer);
  // readlink adds no null and cuts silently, so a length that fills the buffer is treated as a cut
  // path.
  if (length <= 0 || static_cast<std::size_t>(length) >= sizeof buffer) return false;
  path->assign(buffer, static_cast<std::size_t>(length));
  return true;
}

}  // namespace

HMODULE LoadLibraryA(LPCSTR fileName) {
  if (fileName == nullptr || fileName[0] == '\0') {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // A relative path is fixed now, so that the module's file name stays right when the current
  // directory changes later.
  std::string name = fileName;
  // A bare name must reach dlopen unchanged, or the loader's search would not apply.
  if (name.find('/') != std::string::npos) {
    char* full = realpath(fileName, nullptr);
    if (full == nullptr) {
      SetLastError(ERROR_MOD_NOT_FOUND);
      return nullptr;
    }
    name = full;
    std::free(full);
  }
  // RTLD_NOW makes an unresolved symbol fail the load here rather than at a later call.
  void* handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  return static_cast<HMODULE>(handle);
}

FARPROC GetProcAddress(HMODULE module, LPCSTR procName) {
  if (module == nullptr || procName == nullptr) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  // The loader also searches the object's dependencies; Windows looks in the module alone.
  void* symbol = dlsym(Handle(module), procName);
  link_map* own = nullptr;
  link_map* found = nullptr;
  Dl_info info{};
  if (symbol != nullptr &&
      (dlinfo(Handle(module), RTLD_DI_LINKMAP, &own) != 0 ||
       dladdr1(symbol, &info, reinterpret_cast<void**>(&found), RTLD_DL_LINKMAP) == 0 ||
       found != own)) {
    symbol = nullptr;
  }
  if (symbol == nullptr) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<FARPROC>(symbol);
}

BOOL FreeLibrary(HMODULE module) {
  if (module == nullptr || dlclose(Handle(module)) != 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size) {
  std::string path;
  if (!LoadedPath(module, &path)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (path[0] != '/') {
    // When realpath fails, the loader's name is used as it stands.
    char* full = realpath(path.c_str(), nullptr);
    if (full != nullptr) {
      path = full;
      std::free(full);
    }
  }
  if (fileName == nullptr || size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  // Equality is too long as well, since the null needs a place: a path of 10 characters fits a
  // size of 11, while a size of 10 gets 9 characters and a null.
  if (path.size() >= size) {
    std::memcpy(fileName, path.data(), size - 1);
    fileName[size - 1] = '\0';
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  std::memcpy(fileName, path.c_str(), path.size() + 1);
  return static_cast<DWORD>(path.size());
}
