#include "platform/posix/system_registry.h"

#include <dlfcn.h>

#include <cstdlib>

#ifndef QUILLFEN_SYSTEM_MODULE_FILE
#error "the build names the system module (QUILLFEN_SYSTEM_MODULE_FILE)"
#endif

namespace quillfen::standin {

namespace {

struct SystemClass {
  const char* clsid;  // as the registry spells it
  const char* name;
};

// The classes of the system module, by the class ids Windows gives them.
constexpr SystemClass kSystemClasses[] = {
    {"{E436EBB3-524F-11CE-9F53-0020AF0BA770}", "Filter Graph"},
    {"{C1F400A4-3F08-11D3-9F0B-006008039E37}", "Null Renderer"},
};

constexpr char kMachineClasses[] = "SOFTWARE\\Classes\\CLSID\\";

}  // namespace

std::string SystemModulePath() {
  Dl_info info{};
  std::string folder;
  if (dladdr(reinterpret_cast<void*>(&SystemModulePath), &info) != 0 && info.dli_fname != nullptr) {
    folder = info.dli_fname;
  }
  const std::size_t slash = folder.rfind('/');
  if (slash == std::string::npos) return QUILLFEN_SYSTEM_MODULE_FILE;
  folder.resize(slash == 0 ? 1 : slash);
  // The loader's spelling may be relative to the directory the program started in, or hold
  // "..": the registry holds a full path, as on Windows.
  if (char* full = realpath(folder.c_str(), nullptr)) {
    folder = full;
    std::free(full);
  }
  if (folder.back() != '/') folder.push_back('/');
  return folder + QUILLFEN_SYSTEM_MODULE_FILE;
}

std::vector<SystemRegistryValue> SystemRegistryValues() {
  const std::string module = SystemModulePath();
  std::vector<SystemRegistryValue> values;
  for (const SystemClass& entry : kSystemClasses) {
    const std::string key = std::string(kMachineClasses) + entry.clsid;
    values.push_back({HKEY_LOCAL_MACHINE, key, "", entry.name});
    values.push_back({HKEY_LOCAL_MACHINE, key + "\\InprocServer32", "", module});
    values.push_back({HKEY_LOCAL_MACHINE, key + "\\InprocServer32", "ThreadingModel", "Both"});
  }
  return values;
}

}  // namespace quillfen::standin
