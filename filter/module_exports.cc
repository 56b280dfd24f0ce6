// The four exports of the module: COM creates the filter through the first two, a setup tool
// registers and unregisters it through the others.
#include "dshow/class_factory.h"
#include "dshow/module_registration.h"
#include "filter/module_entry.h"
#include "filter/module_templates.h"
#include "platform/platform.h"

STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
  return quillfen::GetClassObjectFromTemplates(quillfen::ModuleTemplates(), rclsid, riid, ppv);
}

STDAPI DllCanUnloadNow() { return quillfen::CanUnloadModuleNow(); }

STDAPI DllRegisterServer() {
  return quillfen::RegisterServer(quillfen::ModuleTemplates(), quillfen::ModuleHandle(), true);
}

STDAPI DllUnregisterServer() {
  return quillfen::RegisterServer(quillfen::ModuleTemplates(), quillfen::ModuleHandle(), false);
}
