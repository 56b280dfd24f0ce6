// Loading a module at run time, over the dynamic loader: LoadLibraryA, GetProcAddress,
// FreeLibrary, GetModuleFileNameA and GetModuleFileNameW, and the module entry point DllMain.
//
// A module handle (HMODULE, also HINSTANCE) is the loader's handle of a shared object; the null
// handle stands for the program itself. Each LoadLibraryA adds one reference to the object and
// each FreeLibrary drops one; the object is unloaded when the last one goes. Failures answer
// null or FALSE and set the thread's last error (platform/posix/win_error.h).
//
// A module built for this stand-in links the stand-in's entry caller (qf_dll_entry), which calls
// the module's DllMain with DLL_PROCESS_ATTACH and the module's own handle when the object is
// loaded, and with DLL_PROCESS_DETACH when it is unloaded, as the Windows loader does.
#ifndef QUILLFEN_PLATFORM_POSIX_MODULE_LOADING_H_
#define QUILLFEN_PLATFORM_POSIX_MODULE_LOADING_H_

#include "platform/posix/win_types.h"

struct HINSTANCE__;
using HINSTANCE = HINSTANCE__*;
using HMODULE = HINSTANCE;
// An export as GetProcAddress finds it; callers cast it to the export's own type.
using FARPROC = LONG_PTR(WINAPI*)();

#define MAX_PATH 260

#define DLL_PROCESS_DETACH 0u
#define DLL_PROCESS_ATTACH 1u
#define DLL_THREAD_ATTACH 2u
#define DLL_THREAD_DETACH 3u

// Loads the shared object `fileName` (a name with a '/' is a path, resolved against the
// current directory at this call; any other name is searched as the loader searches) and
// resolves all its symbols at once. Null with ERROR_MOD_NOT_FOUND when it cannot be loaded,
// ERROR_INVALID_PARAMETER for a null or empty name.
HMODULE LoadLibraryA(LPCSTR fileName);
// The export `procName` of `module` itself (not of the objects it depends on), or null with
// ERROR_PROC_NOT_FOUND.
FARPROC GetProcAddress(HMODULE module, LPCSTR procName);
// Drops one reference taken by LoadLibraryA. FALSE with ERROR_INVALID_HANDLE for null.
BOOL FreeLibrary(HMODULE module);
// The full path of `module`'s file (null: the program's), as 8-bit text, into `fileName` of
// `size` bytes. Answers the length without the terminating null; when the path does not fit,
// writes the first size - 1 characters and a null, answers `size` and sets
// ERROR_INSUFFICIENT_BUFFER. 0 on failure.
DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size);
// The same path as wide text, `size` counting WCHAR units (module_loading_wide.cc). 0 with
// ERROR_NO_UNICODE_TRANSLATION when the loader's path is not UTF-8.
DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size);

// Defined by each module: called by the loader (above) at load and unload. Its answer at load
// is not checked here.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved);

#endif  // QUILLFEN_PLATFORM_POSIX_MODULE_LOADING_H_
