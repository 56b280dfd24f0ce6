// The built module, loaded as a host loads it: LoadLibraryA and its exports by name.
#ifndef QUILLFEN_TESTS_MODULE_MODULE_LIBRARY_H_
#define QUILLFEN_TESTS_MODULE_MODULE_LIBRARY_H_

#include <gtest/gtest.h>

#include "filter/mpa_capture_filter.h"
#include "platform/platform.h"

namespace quillfen::module_test {

// The module's file, as the build put it (beside the hosts).
inline const char* ModulePath() { return QUILLFEN_MODULE_PATH; }

// The module, loaded for the life of the object, and its four exports.
class ModuleLibrary {
 public:
  ModuleLibrary() : module_(LoadLibraryA(ModulePath())) {
    EXPECT_NE(module_, nullptr) << "cannot load " << ModulePath();
  }
  ~ModuleLibrary() {
    if (module_ != nullptr) FreeLibrary(module_);
  }
  ModuleLibrary(const ModuleLibrary&) = delete;
  ModuleLibrary& operator=(const ModuleLibrary&) = delete;

  HMODULE Handle() const { return module_; }

  HRESULT GetClassObject(REFCLSID clsid, REFIID iid, void** ppv) const {
    return Export<LPFNGETCLASSOBJECT>("DllGetClassObject")(clsid, iid, ppv);
  }
  HRESULT CanUnloadNow() const { return Export<LPFNCANUNLOADNOW>("DllCanUnloadNow")(); }
  HRESULT RegisterServer() const { return Export<LPFNCANUNLOADNOW>("DllRegisterServer")(); }
  HRESULT UnregisterServer() const { return Export<LPFNCANUNLOADNOW>("DllUnregisterServer")(); }

  // The module's factory for the filter, with one reference.
  IClassFactory* Factory() const {
    void* factory = nullptr;
    EXPECT_EQ(GetClassObject(CLSID_QuillfenFilter, IID_IClassFactory, &factory), S_OK);
    return static_cast<IClassFactory*>(factory);
  }

  template <typename Function>
  Function Export(const char* name) const {
    FARPROC proc = GetProcAddress(module_, name);
    EXPECT_NE(proc, nullptr) << name;
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(proc));
  }

 private:
  HMODULE module_;
};

}  // namespace quillfen::module_test

#endif  // QUILLFEN_TESTS_MODULE_MODULE_LIBRARY_H_
