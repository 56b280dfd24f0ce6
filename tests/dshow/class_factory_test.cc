// CClassFactory over a template whose creation function the test controls: every way a
// creation can end, and that nothing of a failed one stays alive.
#include "dshow/class_factory.h"

#include <gtest/gtest.h>

#include "dshow/unknown.h"

namespace quillfen {
namespace {

constexpr CLSID kTestClass{
    0x1B2C3D4E, 0x0001, 0x0002, {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80}};

// How the next creation ends.
struct Creation {
  bool object;     // an object is made
  HRESULT report;  // what goes to *phr
};
// Shared by the tests and read by CreateTestObject, whose signature has no room for it. A test
// that changes it puts back {true, S_OK}, so that a later test starts from a creation that
// succeeds.
Creation nextCreation{true, S_OK};

class TestObject final : public CUnknown, public IPersist {
 public:
  explicit TestObject(LPUNKNOWN outer) : CUnknown("Test object", outer) {}
  QUILLFEN_DELEGATING_IUNKNOWN
  HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) override {
    if (ppv != nullptr && riid == IID_IPersist)
      return GetInterface(static_cast<IPersist*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
  }
  HRESULT STDMETHODCALLTYPE GetClassID(CLSID* clsid) override {
    *clsid = kTestClass;
    return S_OK;
  }
};

CUnknown* CreateTestObject(LPUNKNOWN outer, HRESULT* phr) {
  // S_OK is not written: *phr then keeps what the factory put there, so the success cases also
  // depend on the factory's own starting value.
  if (nextCreation.report != S_OK) *phr = nextCreation.report;
  return nextCreation.object ? new TestObject(outer) : nullptr;
}

const CFactoryTemplate kTemplates[] = {
    {L"Test object", &kTestClass, CreateTestObject, nullptr, nullptr},
};

IClassFactory* NewFactory() {
  void* factory = nullptr;
  EXPECT_EQ(GetClassObjectFromTemplates(kTemplates, kTestClass, IID_IClassFactory, &factory), S_OK);
  return static_cast<IClassFactory*>(factory);
}

struct CreateCase {
  const char* name;
  Creation creation;
  // Passes a non-null outer object; COM then allows only IID_IUnknown to be asked for.
  bool aggregated;
  const IID* iid;
  HRESULT expected;
};

class CreateInstanceTest : public ::testing::TestWithParam<CreateCase> {};

TEST_P(CreateInstanceTest, AnswersAndLeavesNoObjectBehind) {
  const CreateCase& c = GetParam();
  IClassFactory* factory = NewFactory();
  ASSERT_NE(factory, nullptr);
  // Taken with the factory already alive, so its own count is in both readings and only the
  // created object makes a difference.
  const LONG before = CModuleCounts::ObjectsActive();
  nextCreation = c.creation;
  // Any IUnknown serves as the outer object; it is only stored.
  IUnknown* outer = c.aggregated ? static_cast<IUnknown*>(factory) : nullptr;
  // Starts as a non-null value, so that the null check after a failure proves that CreateInstance
  // cleared it.
  void* object = reinterpret_cast<void*>(1);
  EXPECT_EQ(factory->CreateInstance(outer, *c.iid, &object), c.expected);
  nextCreation = {true, S_OK};
  if (SUCCEEDED(c.expected)) {
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(CModuleCounts::ObjectsActive(), before + 1);
    // An aggregated object was asked for IID_IUnknown and hands out its own inner IUnknown, whose
    // count is separate from the outer object's, so zero is right in both cases.
    EXPECT_EQ(static_cast<IUnknown*>(object)->Release(), 0u) << "one reference, the caller's";
  } else {
    EXPECT_EQ(object, nullptr);
  }
  // For ObjectWithFailure the creation function did return an object, so an equal count here means
  // that the factory destroyed it.
  EXPECT_EQ(CModuleCounts::ObjectsActive(), before);
  factory->Release();
}

INSTANTIATE_TEST_SUITE_P(
    ClassFactory, CreateInstanceTest,
    ::testing::Values(
        CreateCase{"Made", {true, S_OK}, false, &IID_IPersist, S_OK},
        CreateCase{"AggregatedForItsUnknown", {true, S_OK}, true, &IID_IUnknown, S_OK},
        CreateCase{
            "AggregatedForAnotherInterface", {true, S_OK}, true, &IID_IPersist, E_NOINTERFACE},
        CreateCase{"NoMemory", {false, S_OK}, false, &IID_IPersist, E_OUTOFMEMORY},
        CreateCase{"NoObjectWithFailure", {false, E_FAIL}, false, &IID_IPersist, E_FAIL},
        // The object is destroyed and the failure passed on.
        CreateCase{
            "ObjectWithOutOfMemory", {true, E_OUTOFMEMORY}, false, &IID_IPersist, E_OUTOFMEMORY},
        CreateCase{"ObjectWithFailure", {true, E_FAIL}, false, &IID_IUnknown, E_FAIL},
        // Made, but without the interface asked for: it goes again.
        CreateCase{"InterfaceMissing", {true, S_OK}, false, &IID_IBaseFilter, E_NOINTERFACE}),
    [](const auto& c) { return std::string(c.param.name); });

TEST(ClassFactory, NullOutPointerCreatesNothing) {
  IClassFactory* factory = NewFactory();
  const LONG before = CModuleCounts::ObjectsActive();
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_IPersist, nullptr), E_POINTER);
  EXPECT_EQ(CModuleCounts::ObjectsActive(), before);
  factory->Release();
}

TEST(ClassFactory, LockServerCountsBothWays) {
  IClassFactory* factory = NewFactory();
  EXPECT_EQ(CanUnloadModuleNow(), S_FALSE) << "the factory itself is counted";
  EXPECT_EQ(factory->LockServer(TRUE), S_OK);
  EXPECT_EQ(factory->LockServer(TRUE), S_OK);
  // With the factory gone, the two locks alone have to keep the module loaded.
  factory->Release();
  EXPECT_EQ(CModuleCounts::ServerLocks(), 2);
  EXPECT_EQ(CanUnloadModuleNow(), S_FALSE);
  factory = NewFactory();
  // Locks belong to the module, not to a factory: a second factory undoes what the first one set.
  EXPECT_EQ(factory->LockServer(FALSE), S_OK);
  EXPECT_EQ(factory->LockServer(FALSE), S_OK);
  // Must go before the last check, since a live factory is counted and would give S_FALSE.
  factory->Release();
  EXPECT_EQ(CanUnloadModuleNow(), S_OK);
}

}  // namespace
}  // namespace quillfen
