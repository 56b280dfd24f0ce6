// QUILLFEN.ax as COM and the platform's filter mapper meet it: the module's object count, and
// what its registration makes visible. The registration itself is done outside, by the
// platform's regsvr32 (run-wine-tests.sh), which tells this program through the environment:
// QUILLFEN_REGISTERED=1 after "regsvr32 /s", 0 after "regsvr32 /u"; the suites for the other
// state, or for an unknown one, are skipped.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "filter/property_page_class.h"
#include "tests/windows/quillfen_chain.h"
#include "tests/windows/quillfen_filter_factory.h"

namespace quillfen {

namespace wine_test {

namespace {

TEST(ModuleLifetimeTest, CanUnloadOnlyOnceTheLastObjectAndLockAreGone) {
  ASSERT_NE(Module().canUnloadNow, nullptr) << ModulePath();
  ASSERT_EQ(Module().canUnloadNow(), S_OK);
  HRESULT hr = S_OK;
  {
    ComRef<IClassFactory> factory = QuillfenClassFactory(&hr);
    ASSERT_EQ(hr, S_OK);
    EXPECT_EQ(Module().canUnloadNow(), S_FALSE);  // the factory is an object of the module
    ASSERT_EQ(factory->LockServer(TRUE), S_OK);
  }
  EXPECT_EQ(Module().canUnloadNow(), S_FALSE);  // locked
  {
    ComRef<IClassFactory> factory = QuillfenClassFactory(&hr);
    ASSERT_EQ(factory->LockServer(FALSE), S_OK);
  }
  EXPECT_EQ(Module().canUnloadNow(), S_OK);

  // A filter that streamed in the platform's graph, with its pins, allocator and samples.
  {
    QuillfenChain chain(CountingSource(48000, 0.2, 4800));
    ASSERT_EQ(chain.Built(), S_OK);
    ASSERT_EQ(chain.Graph().SetSyncSource(nullptr), S_OK);
    ASSERT_EQ(chain.Graph().Run(), S_OK);
    ASSERT_EQ(chain.WaitUntilStreamed(), S_OK) << chain.Progress();
    EXPECT_EQ(Module().canUnloadNow(), S_FALSE);
  }
  EXPECT_EQ(Module().canUnloadNow(), S_OK);
}

TEST(ModuleLifetimeTest, ClassObjectOnlyForTheFilterAndTheFactoryInterfaces) {
  ASSERT_NE(Module().getClassObject, nullptr) << ModulePath();
  ComRef<IUnknown> object;
  EXPECT_EQ(Module().getClassObject(CLSID_FilterGraph, IID_IClassFactory, object.OutVoid()),
            CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(Module().getClassObject(kQuillfenClsid, IID_IBaseFilter, object.OutVoid()),
            E_NOINTERFACE);
  ASSERT_EQ(Module().getClassObject(kQuillfenClsid, IID_IUnknown, object.OutVoid()), S_OK);
  // The module also serves the filter's property page.
  ASSERT_EQ(
      Module().getClassObject(CLSID_QuillfenPropertyPage, IID_IClassFactory, object.OutVoid()),
      S_OK);
}

// The registration state run-wine-tests.sh set up: 1, 0, or -1 when it is not known.
int RegisteredState() {
  const char* value = std::getenv("QUILLFEN_REGISTERED");
  if (value == nullptr) return -1;
  return std::string(value) == "1" ? 1 : std::string(value) == "0" ? 0 : -1;
}

struct MapperFindings {
  bool found = false;
  std::wstring friendlyName;
};

// Looks for the filter's CLSID among what the filter mapper enumerates with at least `merit`.
MapperFindings FindThroughMapper(DWORD merit, HRESULT* hr) {
  MapperFindings findings;
  ComRef<IFilterMapper2> mapper;
  *hr = CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper2,
                         mapper.OutVoid());
  if (FAILED(*hr)) return findings;
  ComRef<IEnumMoniker> monikers;
  *hr = mapper->EnumMatchingFilters(monikers.Out(), 0, FALSE, merit, FALSE, 0, nullptr, nullptr,
                                    nullptr, FALSE, FALSE, 0, nullptr, nullptr, nullptr);
  if (FAILED(*hr) || !monikers) return findings;
  ComRef<IMoniker> moniker;
  while (monikers->Next(1, moniker.Out(), nullptr) == S_OK) {
    ComRef<IPropertyBag> bag;
    if (FAILED(moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, bag.OutVoid()))) {
      continue;
    }
    VARIANT clsid;
    VariantInit(&clsid);
    CLSID value{};
    const bool ours = SUCCEEDED(bag->Read(L"CLSID", &clsid, nullptr)) && clsid.vt == VT_BSTR &&
                      SUCCEEDED(CLSIDFromString(clsid.bstrVal, &value)) && value == kQuillfenClsid;
    VariantClear(&clsid);
    if (!ours) continue;
    findings.found = true;
    VARIANT name;
    VariantInit(&name);
    if (SUCCEEDED(bag->Read(L"FriendlyName", &name, nullptr)) && name.vt == VT_BSTR) {
      findings.friendlyName = name.bstrVal;
    }
    VariantClear(&name);
  }
  return findings;
}

// The friendly names under the legacy filter category that carry the filter's CLSID.
std::vector<std::wstring> LegacyCategoryNames() {
  std::vector<std::wstring> names;
  ComRef<ICreateDevEnum> devices;
  if (FAILED(CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER,
                              IID_ICreateDevEnum, devices.OutVoid()))) {
    return names;
  }
  ComRef<IEnumMoniker> monikers;
  if (devices->CreateClassEnumerator(CLSID_LegacyAmFilterCategory, monikers.Out(), 0) != S_OK) {
    return names;
  }
  ComRef<IMoniker> moniker;
  while (monikers->Next(1, moniker.Out(), nullptr) == S_OK) {
    ComRef<IPropertyBag> bag;
    if (FAILED(moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, bag.OutVoid()))) {
      continue;
    }
    VARIANT clsid, name;
    VariantInit(&clsid);
    VariantInit(&name);
    CLSID value{};
    if (SUCCEEDED(bag->Read(L"CLSID", &clsid, nullptr)) && clsid.vt == VT_BSTR &&
        SUCCEEDED(CLSIDFromString(clsid.bstrVal, &value)) && value == kQuillfenClsid &&
        SUCCEEDED(bag->Read(L"FriendlyName", &name, nullptr)) && name.vt == VT_BSTR) {
      names.push_back(name.bstrVal);
    }
    VariantClear(&clsid);
    VariantClear(&name);
  }
  return names;
}

TEST(RegisteredModuleTest, MapperFindsTheFilterByNameAtItsMerit) {
  if (RegisteredState() != 1) GTEST_SKIP() << "needs QUILLFEN_REGISTERED=1 (after regsvr32)";
  HRESULT hr = S_OK;
  const MapperFindings atMerit = FindThroughMapper(MERIT_DO_NOT_USE, &hr);
  ASSERT_EQ(hr, S_OK);
  EXPECT_TRUE(atMerit.found);
  EXPECT_EQ(atMerit.friendlyName, L"DVD Quillfen");
  // Not above it: the merit is exactly MERIT_DO_NOT_USE (0x00200000).
  EXPECT_FALSE(FindThroughMapper(MERIT_DO_NOT_USE + 1, &hr).found);
  EXPECT_EQ(LegacyCategoryNames(), std::vector<std::wstring>{L"DVD Quillfen"});
}

// The file of the loaded module that holds `address`; empty when none does.
std::wstring ModuleFileOf(const void* address) {
  HMODULE module = nullptr;
  if (!GetModuleHandleExW(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          static_cast<LPCWSTR>(address), &module)) {
    return {};
  }
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(module, path, MAX_PATH);
  return length == 0 || length >= MAX_PATH ? std::wstring() : std::wstring(path, length);
}

// A class's InprocServer32 path in this process's own view of the registry (a 32-bit process
// on 64-bit Windows sees the 32-bit view); empty when there is none. The filter's by default.
std::wstring RegisteredServerPath(
    const wchar_t* classKey = L"CLSID\\{6F1D2A30-58B4-4C7E-9A21-3D5E7B90C4F8}\\InprocServer32") {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, classKey, 0, KEY_READ, &key) != ERROR_SUCCESS) {
    return {};
  }
  wchar_t path[MAX_PATH + 1] = {};
  DWORD size = sizeof path - sizeof path[0];
  DWORD type = REG_NONE;
  const LSTATUS status =
      RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(path), &size);
  RegCloseKey(key);
  return status == ERROR_SUCCESS && type == REG_SZ ? std::wstring(path) : std::wstring();
}

TEST(RegisteredModuleTest, CoCreateInstanceMakesTheFilterFromTheRegisteredFile) {
  if (RegisteredState() != 1) GTEST_SKIP() << "needs QUILLFEN_REGISTERED=1 (after regsvr32)";
  ComRef<IBaseFilter> filter;
  ASSERT_EQ(CoCreateInstance(kQuillfenClsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                             filter.OutVoid()),
            S_OK);
  CLSID clsid{};
  ASSERT_EQ(filter->GetClassID(&clsid), S_OK);
  EXPECT_TRUE(clsid == kQuillfenClsid);
  // The object's code (its first word points at its table of methods) is in the module of this
  // process's bitness that the registration names, whatever letters its folder has.
  const std::wstring registered = RegisteredServerPath();
  const std::wstring loaded = ModuleFileOf(*reinterpret_cast<void* const*>(filter.Get()));
  ASSERT_FALSE(registered.empty());
  EXPECT_EQ(_wcsicmp(loaded.c_str(), registered.c_str()), 0)
      << "the filter's code is in a module other than the registered one";
}

constexpr wchar_t kPageServerKey[] =
    L"CLSID\\{AB3601AB-BC63-4886-9FA2-F83C823B0138}\\InprocServer32";

TEST(RegisteredModuleTest, ThePropertyPageComesFromTheSameRegisteredFile) {
  if (RegisteredState() != 1) GTEST_SKIP() << "needs QUILLFEN_REGISTERED=1 (after regsvr32)";
  ComRef<IPropertyPage> page;
  ASSERT_EQ(CoCreateInstance(CLSID_QuillfenPropertyPage, nullptr, CLSCTX_INPROC_SERVER,
                             IID_IPropertyPage, page.OutVoid()),
            S_OK);
  const std::wstring registered = RegisteredServerPath(kPageServerKey);
  ASSERT_FALSE(registered.empty());
  EXPECT_EQ(_wcsicmp(registered.c_str(), RegisteredServerPath().c_str()), 0);
  const std::wstring loaded = ModuleFileOf(*reinterpret_cast<void* const*>(page.Get()));
  EXPECT_EQ(_wcsicmp(loaded.c_str(), registered.c_str()), 0);
  // A page is not a filter: the mapper lists the filter alone.
  HRESULT hr = S_OK;
  EXPECT_TRUE(FindThroughMapper(MERIT_DO_NOT_USE, &hr).found);
}

TEST(UnregisteredModuleTest, NeitherComNorTheMapperKnowsTheFilter) {
  if (RegisteredState() != 0) GTEST_SKIP() << "needs QUILLFEN_REGISTERED=0 (after regsvr32 /u)";
  ComRef<IBaseFilter> filter;
  EXPECT_EQ(CoCreateInstance(kQuillfenClsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                             filter.OutVoid()),
            REGDB_E_CLASSNOTREG);
  ComRef<IPropertyPage> page;
  EXPECT_EQ(CoCreateInstance(CLSID_QuillfenPropertyPage, nullptr, CLSCTX_INPROC_SERVER,
                             IID_IPropertyPage, page.OutVoid()),
            REGDB_E_CLASSNOTREG);
  EXPECT_TRUE(RegisteredServerPath(kPageServerKey).empty());
  HRESULT hr = S_OK;
  EXPECT_FALSE(FindThroughMapper(MERIT_DO_NOT_USE, &hr).found);
  EXPECT_EQ(hr, S_OK);
  EXPECT_TRUE(LegacyCategoryNames().empty());
}

}  // namespace

}  // namespace wine_test

}  // namespace quillfen
