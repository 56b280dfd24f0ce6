// GraphServices, the part both builds share: COM, the graph manager and the null renderer by
// class id, and the filter from the module's DllGetClassObject.
#include "tools/capture/graph_services.h"

#include "filter/mpa_capture_filter.h"
#include "tools/capture/hresult_text.h"
#include "tools/capture/module_library.h"
#include "tools/capture/module_search.h"
#include "tools/graph/graph_classes.h"

namespace quillfen {

// A constructor cannot return the result, so it is kept for Ready, which callers ask before they
// use COM.
GraphServices::GraphServices() {
  comResult_ = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  comReady_ = SUCCEEDED(comResult_);
}

GraphServices::~GraphServices() {
  // The module goes first, while COM is still up for whatever its code does on unloading.
  ReleaseModule();
  // COM wants one CoUninitialize for each successful initialisation, S_FALSE included, and none
  // after a failed one.
  if (comReady_) CoUninitialize();
}

// Writes `error` only when it returns false.
bool GraphServices::Ready(std::string& error) const {
  if (!comReady_) error = "COM could not be initialised (" + HresultText(comResult_) + ")";
  return comReady_;
}

HRESULT GraphServices::CreateGraph(IGraphBuilder** graph) {
  return CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                          reinterpret_cast<void**>(graph));
}

HRESULT GraphServices::CreateNullRenderer(IBaseFilter** renderer) {
  return CoCreateInstance(kClsidNullRenderer, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                          reinterpret_cast<void**>(renderer));
}

// Tries the candidates in order and keeps the first whose class factory yields a filter. `error`
// is set only when all have failed, and then lists each with its reason.
HRESULT GraphServices::CreateCaptureFilter(const std::string& modulePath, IBaseFilter** filter,
                                           std::string& error) {
  if (filter == nullptr) return E_POINTER;
  *filter = nullptr;
  std::string tried;
  // A registered module first, unless the user named one.
  if (modulePath.empty() && CreateRegisteredFilter(filter, tried)) return S_OK;
  for (const std::string& candidate : ModuleCandidates(modulePath, ModuleFileName())) {
    std::string why;
    void* module = LoadModule(candidate, why);
    if (module == nullptr) {
      tried += "\n  " + candidate + ": " + why;
      continue;
    }
    auto getClassObject =
        reinterpret_cast<LPFNGETCLASSOBJECT>(ModuleExport(module, "DllGetClassObject"));
    if (getClassObject == nullptr) {
      tried += "\n  " + candidate + ": no DllGetClassObject in it";
      UnloadModule(module);
      continue;
    }
    IClassFactory* factory = nullptr;
    HRESULT hr =
        getClassObject(CLSID_QuillfenFilter, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    if (SUCCEEDED(hr) && factory != nullptr) {
      hr = factory->CreateInstance(nullptr, IID_IBaseFilter, reinterpret_cast<void**>(filter));
      // The factory is needed for this one object only, and must be released before its module can
      // be unloaded below.
      factory->Release();
    }
    // Also catches a call that reports success but hands back no factory or no filter.
    if (FAILED(hr) || *filter == nullptr) {
      tried += "\n  " + candidate + ": the filter could not be created (" + HresultText(hr) + ")";
      *filter = nullptr;
      UnloadModule(module);
      continue;
    }
    // The handle is kept because the filter's code lives in the module, which must stay loaded as
    // long as the filter does.
    module_ = module;
    origin_ = candidate;
    return S_OK;
  }
  error = "cannot load the filter's module " + std::string(ModuleFileName()) + "; tried:" + tried;
  return E_FAIL;
}

void GraphServices::ReleaseModule() {
  if (module_ == nullptr) return;
  // Objects of the module may still be alive if the caller leaked one; then it stays loaded.
  auto canUnload = reinterpret_cast<LPFNCANUNLOADNOW>(ModuleExport(module_, "DllCanUnloadNow"));
  // A module without this export cannot be asked, and is unloaded.
  if (canUnload == nullptr || canUnload() == S_OK) UnloadModule(module_);
  // Makes a second call do nothing.
  module_ = nullptr;
}

}  // namespace quillfen
