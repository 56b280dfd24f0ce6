// The module's class objects, as COM reaches them: DllGetClassObject, the factory's
// CreateInstance and LockServer, and DllCanUnloadNow over the objects that live.
#include <gtest/gtest.h>

#include "tests/module/module_library.h"

namespace quillfen::module_test {
namespace {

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
  void* object = reinterpret_cast<void*>(1);
  EXPECT_EQ(module.GetClassObject(*c.clsid, *c.iid, &object), c.expected);
  if (SUCCEEDED(c.expected)) {
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(module.CanUnloadNow(), S_FALSE) << "a factory lives";
    static_cast<IUnknown*>(object)->Release();
  } else {
    EXPECT_EQ(object, nullptr);
  }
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
  factory = module.Factory();
  EXPECT_EQ(factory->LockServer(FALSE), S_OK);
  factory->Release();
  EXPECT_EQ(module.CanUnloadNow(), S_OK);
}

}  // namespace
}  // namespace quillfen::module_test
