// Modules on Windows: DLLs through LoadLibrary, by their UTF-16 path.
#include "platform/platform.h"
#include "tools/capture/host_system.h"
#include "tools/capture/module_library.h"
#include "tools/capture/wide_text_win.h"

namespace quillfen {

void* LoadModule(const std::string& path, std::string& why) {
  const HMODULE module = LoadLibraryW(WidenUtf8(path).c_str());
  if (module == nullptr) {
    const DWORD error = GetLastError();
    why = "cannot be loaded (error " + std::to_string(error) + ": " +
          CaptureErrorText(static_cast<long>(error)) + ")";
  }
  return module;
}

// GetProcAddress answers a generic function pointer; the caller casts it to the export's type.
void* ModuleExport(void* module, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}

void UnloadModule(void* module) { FreeLibrary(static_cast<HMODULE>(module)); }

}  // namespace quillfen
