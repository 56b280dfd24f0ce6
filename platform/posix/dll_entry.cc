// The loader's call of a module's DllMain, linked into each module built for the stand-in
// (qf_dll_entry). It runs when the shared object is loaded and unloaded, with the object's own
// handle, as the Windows loader calls DllMain.
#include <dlfcn.h>

#include "platform/posix/module_loading.h"

namespace {

HINSTANCE instance = nullptr;

// The handle of the shared object that holds this code. Taking it adds a reference, which goes
// again at once: the loader keeps the object while its initialisers and code run.
HINSTANCE OwnHandle() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&OwnHandle), &info) == 0 || info.dli_fname == nullptr) {
    return nullptr;
  }
  void* handle = dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
  if (handle != nullptr) dlclose(handle);
  return static_cast<HINSTANCE>(handle);
}

__attribute__((constructor)) void ProcessAttach() {
  instance = OwnHandle();
  DllMain(instance, DLL_PROCESS_ATTACH, nullptr);
}

__attribute__((destructor)) void ProcessDetach() { DllMain(instance, DLL_PROCESS_DETACH, nullptr); }

}  // namespace
