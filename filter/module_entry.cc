// DllMain: the loader's call at load and unload. It only records the module's handle, which the
// registration needs for the module's own path; the one template has no routine to run.
#include "filter/module_entry.h"

#include <atomic>

namespace {

// The one handle of the one loaded image; written at load, before any other call can reach it.
std::atomic<HMODULE> moduleHandle{nullptr};

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) moduleHandle.store(instance);
  return TRUE;
}

namespace quillfen {

HMODULE ModuleHandle() { return moduleHandle.load(); }

}  // namespace quillfen
