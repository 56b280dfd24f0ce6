// Registration of an in-process server module and its filters: the work behind
// DllRegisterServer and DllUnregisterServer.
#ifndef QUILLFEN_DSHOW_MODULE_REGISTRATION_H_
#define QUILLFEN_DSHOW_MODULE_REGISTRATION_H_

#include <span>
#include <string>

#include "dshow/class_factory.h"
#include "platform/platform.h"

namespace quillfen {

// Registers (`doRegister` true) or unregisters the classes `templates` of the module `module`
// (its handle as recorded at load; null names the program):
//   1. The module's full path, as wide text (GetModuleFileNameW: UTF-16 on Windows, so a folder
//      whose name lies outside the system's 8-bit code page is named exactly). A failure, or a
//      path longer than MAX_PATH, answers the system error as an HRESULT, before anything is
//      written: a path that cannot be stored whole is never registered.
//   2. Registering: for each template, HKEY_CLASSES_ROOT\CLSID\{class id} with the template's
//      name as default value, and its subkey InprocServer32 with the path as default value and
//      ThreadingModel "Both" (all REG_SZ, written through the wide registry calls). The first
//      registry failure is answered as an HRESULT; keys written so far stay.
//   3. COM is initialised and the filter mapper created: IFilterMapper2, else IFilterMapper.
//      When neither can be created, that failure is the answer and step 4 is skipped.
//   4. For each template with a registration record: its earlier registration is removed from
//      the mapper and, when registering, made again from the record (IFilterMapper2: version-1
//      REGFILTER2 in the default category; IFilterMapper: the filter, each pin, each pin's
//      types). A mapper answer of HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) counts as success;
//      the first other failure ends the loop and is the answer.
//   5. The mapper is released, CoFreeUnusedLibraries called, COM uninitialised.
//   6. Unregistering, when all went well: HKEY_CLASSES_ROOT\CLSID\{class id} of each template
//      is deleted with everything below it, deepest first. A key that is not there is no
//      failure; any other registry failure is the answer.
// Unregistering a module that is not registered succeeds.
HRESULT RegisterServer(std::span<const CFactoryTemplate> templates, HMODULE module,
                       bool doRegister);

// "{6F1D2A30-58B4-4C7E-9A21-3D5E7B90C4F8}": a class id as the registry's key names spell it.
std::string ClassIdText(REFCLSID clsid);

}  // namespace quillfen

#endif  // QUILLFEN_DSHOW_MODULE_REGISTRATION_H_
