// GraphServices on Linux: our graph driver, a counting sink, and the module loaded with dlopen.
#include <dlfcn.h>

#include <cstdio>

#include "filter/mpa_capture_filter.h"
#include "tools/capture/graph_services.h"
#include "tools/capture/module_search.h"
#include "tools/graph/graph_driver.h"
#include "tools/graph/recording_sink.h"

namespace quillfen {

namespace {

using GetClassObjectFunction = HRESULT (*)(REFCLSID, REFIID, LPVOID*);
using CanUnloadFunction = HRESULT (*)();

}  // namespace

GraphServices::GraphServices() : comReady_(true) {}

GraphServices::~GraphServices() {
  if (module_ == nullptr) return;
  // Objects of the module may still be alive if the caller leaked one; then it stays loaded.
  auto canUnload = reinterpret_cast<CanUnloadFunction>(::dlsym(module_, "DllCanUnloadNow"));
  if (canUnload == nullptr || canUnload() == S_OK) ::dlclose(module_);
}

bool GraphServices::Ready(std::string&) const { return comReady_; }

HRESULT GraphServices::CreateGraph(IGraphBuilder** graph) {
  if (graph == nullptr) return E_POINTER;
  GraphDriver* driver = GraphDriver::CreateCounted();
  *graph = driver;
  return driver != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT GraphServices::CreateNullRenderer(IBaseFilter** renderer) {
  if (renderer == nullptr) return E_POINTER;
  RecordingSinkConfig config;
  config.recordData = false;
  HRESULT hr = S_OK;
  *renderer = RecordingSink::Create(config, &hr);
  return hr;
}

HRESULT GraphServices::CreateCaptureFilter(const std::string& modulePath, IBaseFilter** filter,
                                           std::string& error) {
  if (filter == nullptr) return E_POINTER;
  *filter = nullptr;
  std::string tried;
  for (const std::string& candidate : ModuleCandidates(modulePath, ModuleFileName())) {
    void* handle = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      const char* why = ::dlerror();
      tried += "\n  " + candidate + ": " + (why != nullptr ? why : "cannot be loaded");
      continue;
    }
    auto getClassObject =
        reinterpret_cast<GetClassObjectFunction>(::dlsym(handle, "DllGetClassObject"));
    if (getClassObject == nullptr) {
      tried += "\n  " + candidate + ": no DllGetClassObject in it";
      ::dlclose(handle);
      continue;
    }
    IClassFactory* factory = nullptr;
    HRESULT hr =
        getClassObject(CLSID_QuillfenFilter, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    if (SUCCEEDED(hr) && factory != nullptr) {
      hr = factory->CreateInstance(nullptr, IID_IBaseFilter, reinterpret_cast<void**>(filter));
      factory->Release();
    }
    if (FAILED(hr) || *filter == nullptr) {
      char code[16];
      std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(hr));
      tried += "\n  " + candidate + ": the filter could not be created (" + code + ")";
      *filter = nullptr;
      ::dlclose(handle);
      continue;
    }
    module_ = handle;
    origin_ = candidate;
    return S_OK;
  }
  error = "cannot load the filter's module " + std::string(ModuleFileName()) + "; tried:" + tried;
  return E_FAIL;
}

const char* ModuleFileName() { return "quillfen.so"; }

}  // namespace quillfen
