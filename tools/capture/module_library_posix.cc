// Modules on Linux: shared objects through the dynamic loader.
#include <dlfcn.h>

#include "tools/capture/module_library.h"

namespace quillfen {

void* LoadModule(const std::string& path, std::string& why) {
  void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    const char* error = ::dlerror();
    why = error != nullptr ? error : "cannot be loaded";
  }
  return module;
}

void* ModuleExport(void* module, const char* name) { return ::dlsym(module, name); }

void UnloadModule(void* module) { ::dlclose(module); }

}  // namespace quillfen
