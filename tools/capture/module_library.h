// A module file loaded into the capture host's process, one implementation per build
// (module_library_posix.cc with the dynamic loader, module_library_win.cc with LoadLibrary).
#ifndef QUILLFEN_TOOLS_CAPTURE_MODULE_LIBRARY_H_
#define QUILLFEN_TOOLS_CAPTURE_MODULE_LIBRARY_H_

#include <string>

namespace quillfen {

// Loads the module at `path`; null, with the loader's reason in `why`, when it cannot.
void* LoadModule(const std::string& path, std::string& why);
// The address of the export `name` of `module`; null when it has none.
void* ModuleExport(void* module, const char* name);
void UnloadModule(void* module);

}  // namespace quillfen

#endif  // QUILLFEN_TOOLS_CAPTURE_MODULE_LIBRARY_H_
