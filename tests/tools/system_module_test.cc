// The stand-in's system module as a host meets it: the graph manager and the null renderer from
// CoCreateInstance by their class ids, the module found through the registry beside the
// stand-in's library, loaded by COM and unloaded once nothing of it is left.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>

#include <string>

#include "dshow/object_count.h"
#include "tools/graph/com_ref.h"
#include "tools/graph/first_pin.h"
#include "tools/graph/graph_classes.h"
#include "tools/graph/host_pcm_source.h"
#include "tools/graph/pcm_source_filter.h"

namespace quillfen {

namespace {

constexpr long kWaitMs = 10000;

std::string RealPath(const std::string& path) {
  char full[PATH_MAX];
  return realpath(path.c_str(), full) != nullptr ? std::string(full) : std::string();
}

bool SystemModuleLoaded() {
  void* handle = dlopen(QF_SYSTEM_MODULE, RTLD_LAZY | RTLD_NOLOAD);
  if (handle != nullptr) dlclose(handle);
  return handle != nullptr;
}

// The default value of `key` below the machine's classes, or "" when it has none.
std::string MachineClassValue(const std::string& key, const char* name = nullptr) {
  HKEY opened = nullptr;
  const std::string path = "SOFTWARE\\Classes\\CLSID\\" + key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) {
    return "";
  }
  char text[PATH_MAX] = {};
  DWORD size = sizeof text - 1;
  DWORD type = REG_NONE;
  const LSTATUS status =
      RegQueryValueExA(opened, name, nullptr, &type, reinterpret_cast<LPBYTE>(text), &size);
  RegCloseKey(opened);
  return status == ERROR_SUCCESS && type == REG_SZ ? std::string(text) : std::string();
}

class SystemModuleTest : public ::testing::Test {
 protected:
  void SetUp() override { CoFreeUnusedLibraries(); }
  void TearDown() override { CoFreeUnusedLibraries(); }
};

TEST_F(SystemModuleTest, TheRegistryNamesTheModuleTheBuildPutBesideTheStandIn) {
  for (const char* clsid :
       {"{E436EBB3-524F-11CE-9F53-0020AF0BA770}", "{C1F400A4-3F08-11D3-9F0B-006008039E37}"}) {
    SCOPED_TRACE(clsid);
    const std::string server = MachineClassValue(std::string(clsid) + "\\InprocServer32");
    EXPECT_EQ(server, RealPath(QF_SYSTEM_MODULE));
    EXPECT_EQ(MachineClassValue(std::string(clsid) + "\\InprocServer32", "ThreadingModel"), "Both");
  }
  EXPECT_EQ(MachineClassValue("{E436EBB3-524F-11CE-9F53-0020AF0BA770}"), "Filter Graph");
  EXPECT_EQ(MachineClassValue("{C1F400A4-3F08-11D3-9F0B-006008039E37}"), "Null Renderer");
}

// What the capture host does, through COM only: a source -> the system's null renderer in the
// system's graph, run, fed, ended, stopped and let go; the module goes with the last object.
TEST_F(SystemModuleTest, AHostBuildsRunsAndReleasesTheSystemsGraph) {
  const LONG baseObjects = CModuleCounts::ObjectsActive();
  ComRef<IGraphBuilder> graph;
  ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                             graph.OutVoid()),
            S_OK);
  ComRef<IBaseFilter> renderer;
  ASSERT_EQ(CoCreateInstance(kClsidNullRenderer, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                             renderer.OutVoid()),
            S_OK);
  EXPECT_TRUE(SystemModuleLoaded());
  // The module's objects are its own: none of them counts in this program's framework.
  EXPECT_EQ(CModuleCounts::ObjectsActive(), baseObjects);
  {
    const ComRef<IMediaControl> control = Query<IMediaControl>(graph.Get(), IID_IMediaControl);
    const ComRef<IMediaEvent> events = Query<IMediaEvent>(graph.Get(), IID_IMediaEvent);
    ASSERT_TRUE(control);
    ASSERT_TRUE(events);
    HRESULT hr = S_OK;
    const ComRef<HostPcmSource> source(
        HostPcmSource::Create(PcmMediaType(PcmWaveFormat(48000, 2, 16)), 400, 2, &hr));
    ASSERT_TRUE(source);
    ASSERT_EQ(graph->AddFilter(source.Get(), L"source"), S_OK);
    ASSERT_EQ(graph->AddFilter(renderer.Get(), L"renderer"), S_OK);
    const ComRef<IPin> in = FirstPin(renderer.Get(), PINDIR_INPUT);
    ASSERT_EQ(graph->Connect(source->OutputPin(), in.Get()), S_OK);

    ASSERT_EQ(control->Run(), S_OK);
    OAFilterState state = -1;
    ASSERT_EQ(control->GetState(0, &state), S_OK);
    EXPECT_EQ(state, State_Running);
    const BYTE data[400] = {};
    for (REFERENCE_TIME k = 0; k < 3; ++k) {
      EXPECT_EQ(source->Deliver(data, 400, k * 100, k * 100 + 100), S_OK);
    }
    ASSERT_EQ(source->EndOfStream(), S_OK);
    LONG code = 0;
    EXPECT_EQ(events->WaitForCompletion(kWaitMs, &code), S_OK);
    EXPECT_EQ(code, EC_COMPLETE);
    ASSERT_EQ(control->Stop(), S_OK);
  }
  CoFreeUnusedLibraries();
  EXPECT_TRUE(SystemModuleLoaded());  // its graph and renderer still live
  renderer.Reset();
  graph.Reset();  // the last reference: the graph lets its filters go
  CoFreeUnusedLibraries();
  EXPECT_FALSE(SystemModuleLoaded());
}

}  // namespace

}  // namespace quillfen
