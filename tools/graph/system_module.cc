// The stand-in's system module, qf_system.so: the classes that Windows itself serves to a
// capture program and that the stand-in's registry names (platform/posix/system_registry.h),
// the filter graph manager and the null renderer, created through the two exports COM uses.
// Like a system DLL it is registered by the system, not by itself, so it has no registration
// exports; it unloads once none of its objects (nor a lock of its factories) is left.
#include <span>

#include "dshow/class_factory.h"
#include "platform/platform.h"
#include "tools/graph/graph_classes.h"
#include "tools/graph/graph_driver.h"
#include "tools/graph/null_renderer.h"

namespace quillfen {

namespace {

const CFactoryTemplate kSystemTemplates[] = {
    {L"Filter Graph", &CLSID_FilterGraph, GraphDriver::CreateInstance, nullptr, nullptr},
    {L"Null Renderer", &kClsidNullRenderer, NullRenderer::CreateInstance, nullptr, nullptr},
};

}  // namespace

}  // namespace quillfen

STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
  return quillfen::GetClassObjectFromTemplates(quillfen::kSystemTemplates, rclsid, riid, ppv);
}

STDAPI DllCanUnloadNow() { return quillfen::CanUnloadModuleNow(); }
