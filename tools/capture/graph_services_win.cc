// GraphServices on Windows: the system's filter graph manager and null renderer, and the
// filter from its registration or from QUILLFEN.ax.
#include "filter/mpa_capture_filter.h"
#include "tools/capture/graph_classes.h"
#include "tools/capture/graph_services.h"
#include "tools/capture/hresult_text.h"

namespace quillfen {

GraphServices::GraphServices() {
  comResult_ = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  comReady_ = SUCCEEDED(comResult_);
}

GraphServices::~GraphServices() {
  ReleaseModule();
  if (comReady_) CoUninitialize();
}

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

bool GraphServices::CreateRegisteredFilter(IBaseFilter** filter, std::string& tried) {
  const HRESULT hr = CoCreateInstance(CLSID_QuillfenFilter, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_IBaseFilter, reinterpret_cast<void**>(filter));
  if (SUCCEEDED(hr) && *filter != nullptr) {
    origin_ = "the registered module";
    return true;
  }
  *filter = nullptr;
  tried += "\n  the registered class: " + HresultText(hr);
  return false;
}

const char* ModuleFileName() { return "QUILLFEN.ax"; }

}  // namespace quillfen
