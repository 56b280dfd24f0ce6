// GraphServices on Windows: the filter from its registration, when regsvr32 made one, or from
// QUILLFEN.ax.
#include "filter/mpa_capture_filter.h"
#include "tools/capture/graph_services.h"
#include "tools/capture/hresult_text.h"

namespace quillfen {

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
