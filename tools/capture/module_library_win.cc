// Modules on Windows: DLLs through LoadLibrary.
#include "platform/platform.h"
#include "tools/capture/module_library.h"

namespace quillfen {

void* LoadModule(const std::string& path, std::string& why) {
  const HMODULE module = LoadLibraryA(path.c_str());
  if (module == nullptr) why = "cannot be loaded (error " + std::to_string(GetLastError()) + ")";
  return module;
}

// GetProcAddress answers a generic function pointer; the caller casts it to the export's type.
void* ModuleExport(void* module, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}

void UnloadModule(void* module) { FreeLibrary(static_cast<HMODULE>(module)); }

}  // namespace quillfen
