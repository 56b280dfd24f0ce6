// DllRegisterServer and DllUnregisterServer over the stand-in's registry and filter mappers:
// the keys and the mapper entry written, what is removed, and how mapper and registry failures
// end the routine.
#include <gtest/gtest.h>

#include "tests/module/module_library.h"
#include "tests/module/registry_reading.h"

namespace quillfen::module_test {
namespace {

using standin::MapperCall;

constexpr HRESULT kFileNotFound = QF_HRESULT(0x80070002);

using RegistrationTest = CleanRegistry;

void ExpectPin(const standin::MappedPin& pin, const wchar_t* name, BOOL output,
               const wchar_t* connectsTo) {
  SCOPED_TRACE(testing::Message() << "pin " << (output ? "Output" : "Input"));
  EXPECT_EQ(pin.name, name);
  EXPECT_EQ(pin.rendered, FALSE);
  EXPECT_EQ(pin.output, output);
  EXPECT_EQ(pin.zero, FALSE);
  EXPECT_EQ(pin.many, FALSE);
  EXPECT_EQ(pin.connectsToFilter, CLSID_NULL);
  EXPECT_EQ(pin.connectsToPin, connectsTo);
  ASSERT_EQ(pin.types.size(), 1u);
  EXPECT_EQ(pin.types[0].majorType, GUID_NULL);
  EXPECT_EQ(pin.types[0].subType, GUID_NULL);
}

// The filter as the mapper of `version` lists it after a registration.
void ExpectMapped(int version) {
  const std::vector<standin::MappedFilter> filters = standin::MappedFilters();
  ASSERT_EQ(filters.size(), 1u);
  const standin::MappedFilter& filter = filters[0];
  EXPECT_EQ(filter.clsid, CLSID_QuillfenFilter);
  EXPECT_EQ(filter.category, CLSID_LegacyAmFilterCategory);
  EXPECT_EQ(filter.name, L"DVD Quillfen");
  EXPECT_EQ(filter.merit, 0x00200000u);
  EXPECT_EQ(filter.mapperVersion, version);
  ASSERT_EQ(filter.pins.size(), 2u);
  ExpectPin(filter.pins[0], L"Input", FALSE, L"Output");
  ExpectPin(filter.pins[1], L"Output", TRUE, L"Input");
}

TEST_F(RegistrationTest, RegisterWritesTheServerKeysAndTheMapperEntry) {
  ModuleLibrary module;
  ASSERT_EQ(module.RegisterServer(), S_OK);
  EXPECT_EQ(TextValue(kClassKey, nullptr), "DVD Quillfen");
  EXPECT_EQ(TextValue(kServerKey, nullptr), ModuleFullPath());
  EXPECT_EQ(TextValue(kServerKey, "ThreadingModel"), "Both");
  // CLSID, the class's key and InprocServer32, nothing else.
  EXPECT_EQ(standin::CountRegistryKeys(HKEY_CLASSES_ROOT), 3);
  ExpectMapped(2);

  // Registering again replaces the entry instead of adding one.
  ASSERT_EQ(module.RegisterServer(), S_OK);
  ExpectMapped(2);
}

TEST_F(RegistrationTest, OnlyTheOlderMapperRegistersTheSameEntry) {
  standin::SetFilterMapperAvailable(2, false);
  ModuleLibrary module;
  ASSERT_EQ(module.RegisterServer(), S_OK);
  ExpectMapped(1);
  ASSERT_EQ(module.UnregisterServer(), S_OK);
  EXPECT_TRUE(standin::MappedFilters().empty());
}

TEST_F(RegistrationTest, UnregisterTwiceSucceedsAndLeavesNoKey) {
  ModuleLibrary module;
  ASSERT_EQ(module.RegisterServer(), S_OK);
  // A key below the server's own, as other tools add, goes as well: deepest first.
  HKEY extra = nullptr;
  ASSERT_EQ(
      RegCreateKeyExA(HKEY_CLASSES_ROOT, (std::string(kServerKey) + "\\Extra\\Deeper").c_str(), 0,
                      nullptr, 0, KEY_WRITE, nullptr, &extra, nullptr),
      ERROR_SUCCESS);
  RegCloseKey(extra);

  EXPECT_EQ(module.UnregisterServer(), S_OK);
  EXPECT_FALSE(KeyExists(kClassKey));
  EXPECT_TRUE(standin::MappedFilters().empty());
  EXPECT_EQ(module.UnregisterServer(), S_OK);
  EXPECT_FALSE(KeyExists(kClassKey));
  // Only the shared CLSID key is left.
  EXPECT_EQ(standin::CountRegistryKeys(HKEY_CLASSES_ROOT), 1);
}

// A mapper call answering `answer`: what the routine answers and leaves behind.
struct MapperFailureCase {
  const char* name;
  int mapperVersion;  // the only mapper there (the other one taken away)
  MapperCall call;
  HRESULT answer;
  bool registering;
  HRESULT expected;
  bool keysRemain;  // the COM server keys are there afterwards
};

class MapperFailureTest : public CleanRegistry,
                          public ::testing::WithParamInterface<MapperFailureCase> {};

TEST_P(MapperFailureTest, EndsTheRoutineUnlessFileNotFound) {
  const MapperFailureCase& c = GetParam();
  ModuleLibrary module;
  // Unregistration starts from a registered module.
  if (!c.registering) {
    ASSERT_EQ(module.RegisterServer(), S_OK);
  }
  standin::SetFilterMapperAvailable(c.mapperVersion == 1 ? 2 : 1, false);
  standin::FailMapperCall(c.call, c.answer);

  EXPECT_EQ(c.registering ? module.RegisterServer() : module.UnregisterServer(), c.expected);
  EXPECT_EQ(KeyExists(kServerKey), c.keysRemain);
}

INSTANTIATE_TEST_SUITE_P(
    Module, MapperFailureTest,
    ::testing::Values(
        // Registering: the COM keys come first and stay whatever the mapper answers.
        MapperFailureCase{"RemoveNotFound", 2, MapperCall::kUnregisterFilter, kFileNotFound, true,
                          S_OK, true},
        MapperFailureCase{"RemoveFails", 2, MapperCall::kUnregisterFilter, E_ACCESSDENIED, true,
                          E_ACCESSDENIED, true},
        MapperFailureCase{"RegisterNotFound", 2, MapperCall::kRegisterFilter, kFileNotFound, true,
                          S_OK, true},
        MapperFailureCase{"RegisterFails", 2, MapperCall::kRegisterFilter, E_FAIL, true, E_FAIL,
                          true},
        MapperFailureCase{"OlderRegisterFails", 1, MapperCall::kRegisterFilter, E_FAIL, true,
                          E_FAIL, true},
        MapperFailureCase{"OlderPinFails", 1, MapperCall::kRegisterPin, E_OUTOFMEMORY, true,
                          E_OUTOFMEMORY, true},
        MapperFailureCase{"OlderPinTypeNotFound", 1, MapperCall::kRegisterPinType, kFileNotFound,
                          true, S_OK, true},
        MapperFailureCase{"OlderPinTypeFails", 1, MapperCall::kRegisterPinType, E_FAIL, true,
                          E_FAIL, true},
        // Unregistering: a failure keeps the COM keys, "not found" does not.
        MapperFailureCase{"UnregisterNotFound", 2, MapperCall::kUnregisterFilter, kFileNotFound,
                          false, S_OK, false},
        MapperFailureCase{"UnregisterFails", 2, MapperCall::kUnregisterFilter, E_ACCESSDENIED,
                          false, E_ACCESSDENIED, true},
        MapperFailureCase{"OlderUnregisterFails", 1, MapperCall::kUnregisterFilter, E_FAIL, false,
                          E_FAIL, true}),
    [](const auto& c) { return std::string(c.param.name); });

TEST_F(RegistrationTest, WithoutAnyMapperTheCreationFailureIsTheAnswer) {
  standin::SetFilterMapperAvailable(1, false);
  standin::SetFilterMapperAvailable(2, false);
  ModuleLibrary module;
  EXPECT_EQ(module.RegisterServer(), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(TextValue(kServerKey, "ThreadingModel"), "Both");
  EXPECT_EQ(module.UnregisterServer(), REGDB_E_CLASSNOTREG);
  EXPECT_TRUE(KeyExists(kServerKey));
}

// A registry write failing after `writes` successful ones: the routine answers it as an
// HRESULT, keeps the keys it made and does not reach the mapper. The writes in order: CLSID,
// the class's key, its name, InprocServer32, the path, ThreadingModel.
struct RegistryFailureCase {
  int writes;
  int keysLeft;
};

class RegistryFailureTest : public CleanRegistry,
                            public ::testing::WithParamInterface<RegistryFailureCase> {};

TEST_P(RegistryFailureTest, IsAnsweredAndEndsTheRoutine) {
  ModuleLibrary module;
  standin::FailRegistryWrites(GetParam().writes, ERROR_ACCESS_DENIED);
  EXPECT_EQ(module.RegisterServer(), HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED));
  EXPECT_TRUE(standin::MappedFilters().empty());
  EXPECT_EQ(standin::CountRegistryKeys(HKEY_CLASSES_ROOT), GetParam().keysLeft);
}

INSTANTIATE_TEST_SUITE_P(Module, RegistryFailureTest,
                         ::testing::Values(RegistryFailureCase{0, 0}, RegistryFailureCase{1, 1},
                                           RegistryFailureCase{2, 2}, RegistryFailureCase{3, 2},
                                           RegistryFailureCase{4, 3}, RegistryFailureCase{5, 3}));

TEST_F(RegistrationTest, UnregisterAnswersAFailedKeyDeletion) {
  ModuleLibrary module;
  ASSERT_EQ(module.RegisterServer(), S_OK);
  standin::FailRegistryWrites(0, ERROR_ACCESS_DENIED);
  EXPECT_EQ(module.UnregisterServer(), HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED));
  EXPECT_TRUE(KeyExists(kClassKey));
}

TEST(MovieSetup, TheFilterObjectStillRegistersNothing) {
  standin::ResetFilterMappers();
  ModuleLibrary module;
  IClassFactory* factory = module.Factory();
  ASSERT_NE(factory, nullptr);
  IAMovieSetup* setup = nullptr;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IAMovieSetup, reinterpret_cast<void**>(&setup)),
            S_OK);
  factory->Release();
  EXPECT_EQ(setup->Register(), S_FALSE);
  EXPECT_EQ(setup->Unregister(), S_FALSE);
  EXPECT_TRUE(standin::MappedFilters().empty());
  setup->Release();
}

}  // namespace
}  // namespace quillfen::module_test
