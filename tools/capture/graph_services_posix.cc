// GraphServices on Linux: our graph driver, a counting sink, and the filter from quillfen.so.
#include "tools/capture/graph_services.h"
#include "tools/graph/graph_driver.h"
#include "tools/graph/recording_sink.h"

namespace quillfen {

GraphServices::GraphServices() : comReady_(true) {}

GraphServices::~GraphServices() { ReleaseModule(); }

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

// Nothing is registered on Linux: the filter always comes from the module file.
bool GraphServices::CreateRegisteredFilter(IBaseFilter**, std::string&) { return false; }

const char* ModuleFileName() { return "quillfen.so"; }

}  // namespace quillfen
