// The module's class objects, as COM reaches them: DllGetClassObject, the factory's
// CreateInstance and LockServer, and DllCanUnloadNow over the objects that live.
#include <gtest/gtest.h>

#include "module_library.h"

namespace quillfen::module_test {
namespace {

// A class id the module does not serve: asked for with a known interface, it must give
// CLASS_E_CLASSNOTAVAILABLE.
constexpr CLSID kOtherClass{
    0x6F1D2A30, 0x58B4, 0x4C7E, {0x9A, 0x21, 0x3D, 0x5E, 0x7B, 0x90, 0xC4, 0xF9}};

struct ClassObjectCase {
  const char* name;
  const CLSID* clsid;
  const IID* iid;
  HRESULT expected;
};

class ClassObjectTest : public ::testing::TestWithParam<ClassObjectCase> {};

TEST_P(ClassObjectTest, AnswersForClassAndInterface) {
  const ClassObjectCase& c = GetParam();
  ModuleLibrary module;
  // Starts as a non-null value that is never dereferenced, so that the null expected after a
  // refusal shows that the call itself cleared the pointer.
  void* object = reinterpret_cast<void*>(1);
  EXPECT_EQ(module.GetClassObject(*c.clsid, *c.iid, &object), c.expected);
  if (SUCCEEDED(c.expected)) {
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(module.CanUnloadNow(), S_FALSE) << "a factory lives";
    static_cast<IUnknown*>(object)->Release();
  } else {
    EXPECT_EQ(object, nullptr);
  }
  // Holds on both paths: the released factory no longer counts, and a refused request must not
  // leave a count behind.
  EXPECT_EQ(module.CanUnloadNow(), S_OK);
}

INSTANTIATE_TEST_SUITE_P(
    Module, ClassObjectTest,
    ::testing::Values(
        ClassObjectCase{"ClassFactory", &CLSID_QuillfenFilter, &IID_IClassFactory, S_OK},
        ClassObjectCase{"Unknown", &CLSID_QuillfenFilter, &IID_IUnknown, S_OK},
        ClassObjectCase{"OtherClass", &kOtherClass, &IID_IClassFactory, CLASS_E_CLASSNOTAVAILABLE},
        ClassObjectCase{"OtherInterface", &CLSID_QuillfenFilter, &IID_IBaseFilter, E_NOINTERFACE},
        // The interface is looked at first.
        ClassObjectCase{"OtherClassAndInterface", &kOtherClass, &IID_IBaseFilter, E_NOINTERFACE}),
    [](const auto& c) { return std::string(c.param.name); });

TEST(ClassObject, NullOutPointerIsRefused) {
  ModuleLibrary module;
  EXPECT_EQ(module.GetClassObject(CLSID_QuillfenFilter, IID_IClassFactory, nullptr), E_POINTER);
}

TEST(ClassFactory, CreatesTheFilterAndTheModuleStaysWhileItLives) {
  ModuleLibrary module;
  IClassFactory* factory = module.Factory();
  ASSERT_NE(factory, nullptr);
  IBaseFilter* filter = nullptr;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&filter)),
            S_OK);
  // The factory goes first, so that the S_FALSE below can come from the filter alone.
  factory->Release();
  ASSERT_NE(filter, nullptr);
  CLSID clsid{};
  EXPECT_EQ(filter->GetClassID(&clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_QuillfenFilter);
  EXPECT_EQ(module.CanUnloadNow(), S_FALSE) << "a filter lives";

  // A pin counts on its own, also after the filter's own reference went.
  IEnumPins* pins = nullptr;
  ASSERT_EQ(filter->EnumPins(&pins), S_OK);
  IPin* pin = nullptr;
  ASSERT_EQ(pins->Next(1, &pin, nullptr), S_OK);
  pins->Release();
  // Release answers the count that remains. The test gives up its only reference here, so the 1 is
  // the one the pin keeps on its filter; `filter` must not be used after this line. Releasing the
  // pin then lets the filter go as well, and the module becomes free to unload.
  EXPECT_EQ(filter->Release(), 1u) << "the pin holds the filter";
  EXPECT_EQ(module.CanUnloadNow(), S_FALSE) << "a pin lives";
  pin->Release();
  EXPECT_EQ(module.CanUnloadNow(), S_OK);
}

TEST(ClassFactory, LockServerKeepsTheModule) {
  ModuleLibrary module;
  IClassFactory* factory = module.Factory();
  ASSERT_NE(factory, nullptr);
  EXPECT_EQ(factory->LockServer(TRUE), S_OK);
  factory->Release();
  EXPECT_EQ(module.CanUnloadNow(), S_FALSE);
  // The lock belongs to the module and not to the factory that set it: the first factory is gone,
  // and a second one takes the lock off. While this factory lives it counts as well, so it is
  // released before the last check.
  factory = module.Factory();
  EXPECT_EQ(factory->LockServer(FALSE), S_OK);
  factory->Release();
  EXPECT_EQ(module.CanUnloadNow(), S_OK);
}

// An outer object that only counts the references its inner object passes to it.
class CountingOuter final : public IUnknown {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** ppv) override {
    *ppv = nullptr;
    // Refuses every interface, so the inner object gets nothing from its outer one but the
    // counting.
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++references); }
  ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--references); }
  // Starts at 0 and is only a number: the object lives on the test's stack, so a Release that
  // reaches 0 must not delete it.
  int references = 0;
};

TEST(ClassFactory, AggregationHandsOutTheInnerUnknownOnly) {
  ModuleLibrary module;
  IClassFactory* factory = module.Factory();
  ASSERT_NE(factory, nullptr);
  CountingOuter outer;
  void* object = reinterpret_cast<void*>(1);
  // COM lets an aggregated object be created only through IUnknown, since the outer object has to
  // receive the inner one's own unknown. Any other interface is refused, and the out pointer is
  // cleared.
  EXPECT_EQ(factory->CreateInstance(&outer, IID_IBaseFilter, &object), E_NOINTERFACE);
  EXPECT_EQ(object, nullptr);

  // What comes back is the inner object's own unknown, which keeps a count apart from the outer
  // one. That is why the outer count is exactly 1 after the query below, and why the last Release
  // of `inner` answers 0 and destroys the filter.
  ASSERT_EQ(factory->CreateInstance(&outer, IID_IUnknown, &object), S_OK);
  factory->Release();
  auto* inner = static_cast<IUnknown*>(object);
  IBaseFilter* filter = nullptr;
  ASSERT_EQ(inner->QueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(&filter)), S_OK);
  EXPECT_EQ(outer.references, 1) << "the filter's interfaces count on the outer object";
  filter->Release();
  EXPECT_EQ(outer.references, 0);
  EXPECT_EQ(inner->Release(), 0u);
  EXPECT_EQ(module.CanUnloadNow(), S_OK);
}

// A gate answers whether a kernel object of the given kind may be created: each of these two turns
// down one kind and lets the others through.
bool RefuseEvents(KernelObjectKind kind) { return kind != KernelObjectKind::kEvent; }
bool RefuseThreads(KernelObjectKind kind) { return kind != KernelObjectKind::kThread; }

struct SetUpFailureCase {
  const char* name;
  CreationGate gate;
  HRESULT expected;
};

class SetUpFailureTest : public ::testing::TestWithParam<SetUpFailureCase> {};

// The clock's set-up failing inside the module's filter: the factory answers the failure and
// destroys the object, and nothing of it stays (the stand-in is shared, so its counts see the
// module's objects).
TEST_P(SetUpFailureTest, IsAnsweredAndTheFilterIsDestroyed) {
  ModuleLibrary module;
  IClassFactory* factory = module.Factory();
  ASSERT_NE(factory, nullptr);
  // Taken as a baseline before the attempt, so the test asks for no change instead of for zero and
  // does not depend on objects that live elsewhere in the process.
  const long events = LiveKernelObjects(KernelObjectKind::kEvent);
  const long threads = LiveKernelObjects(KernelObjectKind::kThread);
  SetCreationGate(GetParam().gate);
  void* object = reinterpret_cast<void*>(1);
  const HRESULT hr = factory->CreateInstance(nullptr, IID_IBaseFilter, &object);
  // Taken away before anything is checked, so that a failing expectation cannot leave the gate set
  // for later tests.
  SetCreationGate(nullptr);
  factory->Release();
  EXPECT_EQ(hr, GetParam().expected);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(module.CanUnloadNow(), S_OK);
  EXPECT_EQ(LiveKernelObjects(KernelObjectKind::kEvent), events);
  EXPECT_EQ(LiveKernelObjects(KernelObjectKind::kThread), threads);
}

// The two failures have to stay distinguishable to the caller: a refused event gives
// E_OUTOFMEMORY, a refused thread E_FAIL.
INSTANTIATE_TEST_SUITE_P(
    Module, SetUpFailureTest,
    ::testing::Values(SetUpFailureCase{"NoSchedule", RefuseEvents, E_OUTOFMEMORY},
                      SetUpFailureCase{"NoAdviseThread", RefuseThreads, E_FAIL}),
    [](const auto& c) { return std::string(c.param.name); });

}  // namespace
}  // namespace quillfen::module_test
