// The stand-in's creation of objects by class id: class objects the process registered come
// first, then the system classes, then the registry's in-process servers.
#include <gtest/gtest.h>

#include <string>

#include "platform/platform.h"

namespace quillfen {
namespace {

constexpr CLSID kClass{
    0x2A3B4C5D, 0x0001, 0x0002, {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08}};

// A class factory that counts its creations and makes IPersist objects naming `kClass`.
class CountingFactory final : public IClassFactory {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (riid != IID_IUnknown && riid != IID_IClassFactory) {
      *ppv = nullptr;
      return E_NOINTERFACE;
    }
    *ppv = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++references); }
  ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--references); }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown*, REFIID, void** ppv) override {
    ++created;
    *ppv = nullptr;
    return E_ABORT;  // marks that this factory answered
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

  int references = 0;
  int created = 0;
};

// Registers `path` as the server of `clsid` below `classes` of `root` (by default where
// registration writes).
void RegisterServerPath(REFCLSID clsid, const std::string& path, HKEY root = HKEY_CLASSES_ROOT,
                        const char* classes = "") {
  char name[120];
  std::snprintf(name, sizeof name,
                "%sCLSID\\{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}\\InprocServer32",
                classes, static_cast<unsigned>(clsid.Data1), clsid.Data2, clsid.Data3,
                clsid.Data4[0], clsid.Data4[1], clsid.Data4[2], clsid.Data4[3], clsid.Data4[4],
                clsid.Data4[5], clsid.Data4[6], clsid.Data4[7]);
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(root, name, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                           static_cast<DWORD>(path.size() + 1)),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

HRESULT Create(REFCLSID clsid) {
  IUnknown* object = reinterpret_cast<IUnknown*>(1);
  const HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                      reinterpret_cast<void**>(&object));
  if (FAILED(hr)) {
    EXPECT_EQ(object, nullptr);
  } else {
    object->Release();
  }
  return hr;
}

class ComServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    standin::ResetRegistry();
    standin::ResetFilterMappers();
  }
  void TearDown() override { SetUp(); }
};

TEST_F(ComServerTest, RegisteredClassObjectComesBeforeTheRegistry) {
  // A server path that would fail to load shows whether the registry was asked.
  RegisterServerPath(kClass, "/nonexistent/server.so");
  CountingFactory factory;
  DWORD cookie = 0;
  ASSERT_EQ(
      CoRegisterClassObject(kClass, &factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie),
      S_OK);
  EXPECT_EQ(factory.references, 1);
  EXPECT_EQ(Create(kClass), E_ABORT);
  EXPECT_EQ(Create(kClass), E_ABORT);
  EXPECT_EQ(factory.created, 2);

  ASSERT_EQ(CoRevokeClassObject(cookie), S_OK);
  EXPECT_EQ(factory.references, 0);
  EXPECT_EQ(CoRevokeClassObject(cookie), CO_E_OBJNOTREG);
  EXPECT_EQ(Create(kClass), HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND));
}

TEST_F(ComServerTest, SingleUseClassObjectIsHandedOutOnce) {
  CountingFactory factory;
  DWORD cookie = 0;
  ASSERT_EQ(
      CoRegisterClassObject(kClass, &factory, CLSCTX_INPROC_SERVER, REGCLS_SINGLEUSE, &cookie),
      S_OK);
  EXPECT_EQ(Create(kClass), E_ABORT);
  EXPECT_EQ(Create(kClass), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(factory.created, 1);
  EXPECT_EQ(CoRevokeClassObject(cookie), S_OK);
}

TEST_F(ComServerTest, RegistryServersThatCannotServe) {
  EXPECT_EQ(Create(kClass), REGDB_E_CLASSNOTREG);
  // A library that loads but has no DllGetClassObject.
  RegisterServerPath(kClass, QUILLFEN_PLATFORM_LIBRARY);
  EXPECT_EQ(Create(kClass), CO_E_ERRORINDLL);
}

// The machine's own classes serve a class that HKEY_CLASSES_ROOT lacks, and only then.
TEST_F(ComServerTest, MachineClassesComeAfterTheClassesRoot) {
  RegisterServerPath(kClass, "/nonexistent/machine.so", HKEY_LOCAL_MACHINE, "SOFTWARE\\Classes\\");
  EXPECT_EQ(Create(kClass), HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND));
  RegisterServerPath(kClass, QUILLFEN_PLATFORM_LIBRARY);
  EXPECT_EQ(Create(kClass), CO_E_ERRORINDLL);
}

TEST_F(ComServerTest, FilterMappersAreSystemClassesThatCanBeTakenAway) {
  IFilterMapper2* mapper = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper2,
                             reinterpret_cast<void**>(&mapper)),
            S_OK);
  mapper->Release();
  EXPECT_EQ(Create(CLSID_FilterMapper), S_OK);
  standin::SetFilterMapperAvailable(2, false);
  EXPECT_EQ(Create(CLSID_FilterMapper2), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(Create(CLSID_FilterMapper), S_OK);
}

}  // namespace
}  // namespace quillfen
