// GraphServices on Windows: the system's filter graph manager and null renderer, and the
// filter from its registration or from QUILLFEN.ax.
#include <cstdio>

#include "filter/mpa_capture_filter.h"
#include "tools/capture/graph_classes.h"
#include "tools/capture/graph_services.h"
#include "tools/capture/module_search.h"

namespace quillfen {

namespace {

using GetClassObjectFunction = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, LPVOID*);
using CanUnloadFunction = HRESULT(STDAPICALLTYPE*)();

// GetProcAddress answers a generic function pointer; going through void* makes the cast to the
// export's real type explicit.
template <typename Function>
Function Export(HMODULE module, const char* name) {
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

std::string Hex(HRESULT hr) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(static_cast<std::uint32_t>(hr)));
  return code;
}

}  // namespace

GraphServices::GraphServices() {
  comResult_ = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  comReady_ = SUCCEEDED(comResult_);
}

GraphServices::~GraphServices() {
  if (module_ != nullptr) {
    const HMODULE module = static_cast<HMODULE>(module_);
    auto canUnload = Export<CanUnloadFunction>(module, "DllCanUnloadNow");
    if (canUnload == nullptr || canUnload() == S_OK) FreeLibrary(module);
  }
  if (comReady_) CoUninitialize();
}

bool GraphServices::Ready(std::string& error) const {
  if (!comReady_) error = "COM could not be initialised (" + Hex(comResult_) + ")";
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

HRESULT GraphServices::CreateCaptureFilter(const std::string& modulePath, IBaseFilter** filter,
                                           std::string& error) {
  if (filter == nullptr) return E_POINTER;
  *filter = nullptr;
  std::string tried;
  // A registered module first, unless the user named one.
  if (modulePath.empty()) {
    const HRESULT hr = CoCreateInstance(CLSID_QuillfenFilter, nullptr, CLSCTX_INPROC_SERVER,
                                        IID_IBaseFilter, reinterpret_cast<void**>(filter));
    if (SUCCEEDED(hr) && *filter != nullptr) {
      origin_ = "the registered module";
      return S_OK;
    }
    *filter = nullptr;
    tried += "\n  the registered class: " + Hex(hr);
  }
  for (const std::string& candidate : ModuleCandidates(modulePath, ModuleFileName())) {
    const HMODULE module = LoadLibraryA(candidate.c_str());
    if (module == nullptr) {
      tried +=
          "\n  " + candidate + ": cannot be loaded (error " + std::to_string(GetLastError()) + ")";
      continue;
    }
    auto getClassObject = Export<GetClassObjectFunction>(module, "DllGetClassObject");
    if (getClassObject == nullptr) {
      tried += "\n  " + candidate + ": no DllGetClassObject in it";
      FreeLibrary(module);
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
      tried += "\n  " + candidate + ": the filter could not be created (" + Hex(hr) + ")";
      *filter = nullptr;
      FreeLibrary(module);
      continue;
    }
    module_ = module;
    origin_ = candidate;
    return S_OK;
  }
  error = "cannot load the filter's module " + std::string(ModuleFileName()) + "; tried:" + tried;
  return E_FAIL;
}

const char* ModuleFileName() { return "QUILLFEN.ax"; }

}  // namespace quillfen
