/*
 * Loads the filter's module from the test program's folder and creates filters through its
 * exported class factory, without any registration. Module() loads it on first use and keeps the
 * result; the factory functions build on it and pass the first failure up through *hr.
 */
#include "tests/windows/quillfen_filter_factory.h"

namespace quillfen {

namespace wine_test {

namespace {

// Function is deduced from the field, so the cast always matches its type; a missing export leaves
// the field null.
template <class Function>
void Resolve(HMODULE module, const char* name, Function* function) {
  *function = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

QuillfenModule LoadModule() {
  QuillfenModule module;
  module.handle = LoadLibraryA(ModulePath().c_str());
  if (module.handle == nullptr) return module;
  Resolve(module.handle, "DllGetClassObject", &module.getClassObject);
  Resolve(module.handle, "DllCanUnloadNow", &module.canUnloadNow);
  Resolve(module.handle, "DllRegisterServer", &module.registerServer);
  Resolve(module.handle, "DllUnregisterServer", &module.unregisterServer);
  return module;
}

}  // namespace

std::string ModulePath() {
  char path[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  // A length of MAX_PATH means a truncated path, so the bare name is used.
  if (length == 0 || length >= MAX_PATH) return "QUILLFEN.ax";
  std::string folder(path, length);
  return folder.substr(0, folder.find_last_of("\\/") + 1) + "QUILLFEN.ax";
}

const QuillfenModule& Module() {
  // A failed load is kept too; later calls do not retry.
  static const QuillfenModule module = LoadModule();
  return module;
}

ComRef<IClassFactory> QuillfenClassFactory(HRESULT* hr) {
  ComRef<IClassFactory> factory;
  // Null both when the load failed and when the export is missing.
  if (Module().getClassObject == nullptr) {
    *hr = HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);
    return factory;
  }
  *hr = Module().getClassObject(kQuillfenClsid, IID_IClassFactory, factory.OutVoid());
  if (FAILED(*hr)) factory.Reset();
  return factory;
}

ComRef<IBaseFilter> CreateQuillfenFilter(HRESULT* hr) {
  ComRef<IClassFactory> factory = QuillfenClassFactory(hr);
  ComRef<IBaseFilter> filter;
  if (!factory) return filter;
  *hr = factory->CreateInstance(nullptr, IID_IBaseFilter, filter.OutVoid());
  if (FAILED(*hr)) filter.Reset();
  return filter;
}

}  // namespace wine_test

}  // namespace quillfen
