// The registry a fresh system starts with: the machine's own classes, which COM finds the way
// it finds a registered module's (platform/posix/com_server.h).
//
// On Windows the system's setup registers its DirectShow classes; here the stand-in's system
// module stands for that DLL. It is the file QUILLFEN_SYSTEM_MODULE_FILE (set by the build:
// qf_system.so, which tools/graph builds) in the folder of the stand-in's own library, where
// both the build tree and the install put it, and it serves the filter graph manager
// (CLSID_FilterGraph) and the null renderer. Each class is a key under
// HKEY_LOCAL_MACHINE\SOFTWARE\Classes\CLSID, where Windows keeps the machine's classes:
// "{class id}" with the class's name as its default value, and below it "InprocServer32" with
// the module's full path as its default value and ThreadingModel "Both". (Windows shows them
// under HKEY_CLASSES_ROOT as well, which is a view over that key there; the stand-in keeps the
// two roots apart, and COM looks in both.)
#ifndef QUILLFEN_PLATFORM_POSIX_SYSTEM_REGISTRY_H_
#define QUILLFEN_PLATFORM_POSIX_SYSTEM_REGISTRY_H_

#include <string>
#include <vector>

#include "platform/posix/registry.h"

namespace quillfen::standin {

// One REG_SZ value of the fresh registry: `key` a path below `root` (its keys made as needed),
// `name` the value's name (empty: the key's default value).
struct SystemRegistryValue {
  HKEY root;
  std::string key;
  std::string name;
  std::string text;
};

// Every value of the fresh registry, in a fixed order.
std::vector<SystemRegistryValue> SystemRegistryValues();

// The full path of the system module, beside the stand-in's library; the bare file name when
// that library's folder cannot be found. The file may be missing: then creating the system's
// classes fails as COM's load of any missing server does.
std::string SystemModulePath();

}  // namespace quillfen::standin

#endif  // QUILLFEN_PLATFORM_POSIX_SYSTEM_REGISTRY_H_
