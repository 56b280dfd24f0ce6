// GraphServices on Linux: the stand-in's registry is the process's own, so no filter can have
// been registered before the host starts; the filter comes from quillfen.so.
#include "tools/capture/graph_services.h"

namespace quillfen {

bool GraphServices::CreateRegisteredFilter(IBaseFilter**, std::string&) { return false; }

const char* ModuleFileName() { return "quillfen.so"; }

}  // namespace quillfen
