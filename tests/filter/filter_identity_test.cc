// CMpaCaptureFilter as a COM object: its interfaces, their texts, aggregation, the log
// interface, and the end of its life.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "dshow/object_count.h"
#include "filter_test_support.h"
#include "tests/support/outer_unknown.h"

namespace quillfen {

namespace filter_test {
namespace {

// The texts are written by QueryInterface itself, so each reference can be released at once.
TEST(FilterInterfaces, EventSinkAndClockLogTheirTextsInOrder) {
  ScratchDir dir;
  {
    FilterRef filter;
    ASSERT_EQ(filter.AttachLog(dir.File("log.txt")), S_OK);
    filter.Query<IMediaEventSink>(IID_IMediaEventSink)->Release();
    filter.Query<IReferenceClock>(IID_IReferenceClock)->Release();
    // Neither the private interfaces nor the base classes' interfaces write anything.
    filter.Query<IQuillfenLog>(IID_IQuillfenLog)->Release();
    filter.Query<IQuillfenCaptureStatus>(IID_IQuillfenCaptureStatus)->Release();
    filter.Query<IAMovieSetup>(IID_IAMovieSetup)->Release();
    // Read while the filter is alive: the lines must already be in the file, and the comparison of
    // the whole text also catches extra lines and a wrong order.
    EXPECT_EQ(ReadFile(dir.File("log.txt")),
              "Get Media event sink interface\nGet Reference clock interface\n");
  }
}

TEST(FilterInterfaces, QualityControlIsNotAnswered) {
  FilterRef filter;
  // Starts as a non-null pointer, so the check below proves that a refused query clears the
  // caller's pointer.
  void* out = &filter;
  EXPECT_EQ(filter.base()->QueryInterface(IID_IQualityControl, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(filter.base()->QueryInterface(IID_IMediaEventSink, nullptr), E_POINTER);
}

// COM identifies an object by its IUnknown pointer, so asking any of its interfaces for IUnknown
// must give the same address.
TEST(FilterInterfaces, AllInterfacesShareOneIdentity) {
  FilterRef filter;
  // This reference is held through the loop, which keeps the address valid for the comparisons.
  IUnknown* identity = filter.Query<IUnknown>(IID_IUnknown);
  const IID iids[] = {IID_IBaseFilter,  IID_IMediaFilter,    IID_IPersist,
                      IID_IAMovieSetup, IID_IMediaEventSink, IID_IReferenceClock,
                      IID_IQuillfenLog, IID_IQuillfenLog2,   IID_IQuillfenCaptureStatus};
  for (const IID& iid : iids) {
    IUnknown* object = filter.Query<IUnknown>(iid);
    IUnknown* back = nullptr;
    ASSERT_EQ(object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&back)), S_OK);
    EXPECT_EQ(back, identity);
    back->Release();
    object->Release();
  }
  CLSID clsid{};
  EXPECT_EQ(filter.base()->GetClassID(&clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_QuillfenFilter);
  identity->Release();
}

TEST(FilterInterfaces, MovieSetupHasNothingToRegister) {
  FilterRef filter;
  IAMovieSetup* setup = filter.Query<IAMovieSetup>(IID_IAMovieSetup);
  // S_FALSE is a success code, so a caller that tests with FAILED() sees no error.
  EXPECT_EQ(setup->Register(), S_FALSE);
  EXPECT_EQ(setup->Unregister(), S_FALSE);
  setup->Release();
}

TEST(FilterInterfaces, PinsAreInputAndOutput) {
  FilterRef filter;
  IPin* pin = nullptr;
  // FindPin returns a reference, which is released before the same variable receives the other
  // pin.
  ASSERT_EQ(filter.base()->FindPin(L"Input", &pin), S_OK);
  PIN_DIRECTION direction;
  EXPECT_EQ(pin->QueryDirection(&direction), S_OK);
  EXPECT_EQ(direction, PINDIR_INPUT);
  pin->Release();
  ASSERT_EQ(filter.base()->FindPin(L"Output", &pin), S_OK);
  EXPECT_EQ(pin->QueryDirection(&direction), S_OK);
  EXPECT_EQ(direction, PINDIR_OUTPUT);
  pin->Release();
  EXPECT_EQ(filter->GetPinCount(), 2);
}

// In an aggregate, the inner object's interfaces hand QueryInterface, AddRef and Release to the
// outer object. Only the non-delegating IUnknown counts the filter's own references.
TEST(FilterAggregation, InterfacesPassTheirCallsToTheOuterObject) {
  const LONG objectsBefore = CModuleCounts::ObjectsActive();
  qf_test::OuterUnknown outer;
  HRESULT hr = S_OK;
  CUnknown* object = CMpaCaptureFilter::CreateInstance(&outer, &hr);
  ASSERT_EQ(hr, S_OK);
  ASSERT_NE(object, nullptr);
  // The non-delegating IUnknown is the outer object's only way to the filter itself; the other
  // interfaces would lead back to `outer`.
  outer.inner = object->NonDelegatingUnknown();
  // The filter's own first reference. The Release at the end of the test returns it and must reach
  // 0.
  outer.inner->AddRef();

  const IID iids[] = {IID_IBaseFilter,           IID_IAMovieSetup, IID_IMediaEventSink,
                      IID_IReferenceClock,       IID_IQuillfenLog, IID_IQuillfenLog2,
                      IID_IQuillfenCaptureStatus};
  for (const IID& iid : iids) {
    IUnknown* itf = nullptr;
    ASSERT_EQ(outer.inner->QueryInterface(iid, reinterpret_cast<void**>(&itf)), S_OK);
    // The reference handed out is the outer object's.
    EXPECT_EQ(outer.references, 1);
    // Cleared so that the list holds just the next query, which must arrive at the outer object
    // exactly once.
    outer.asked.clear();
    IUnknown* identity = nullptr;
    ASSERT_EQ(itf->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
    EXPECT_EQ(identity, &outer);
    ASSERT_EQ(outer.asked.size(), 1u);
    EXPECT_EQ(outer.asked[0], IID_IUnknown);
    identity->Release();
    // The count returned is the outer object's: 1 for `itf`, 2 after this call, and back to 1
    // after the next.
    EXPECT_EQ(itf->AddRef(), 2u);
    EXPECT_EQ(itf->Release(), 1u);
    itf->Release();
    EXPECT_EQ(outer.references, 0);
  }
  // The references handed out in the loop were the outer object's, so this one is the last and the
  // filter is destroyed. The object count then returns to its starting value.
  EXPECT_EQ(outer.inner->Release(), 0u);
  EXPECT_EQ(CModuleCounts::ObjectsActive(), objectsBefore);
}

struct LogPathCase {
  const char* name;
  const char* path;  // "<dir>" stands for the scratch directory
  HRESULT expected;
  LONG logError;  // what GetLogError answers afterwards
};

class AttachLogPaths : public ::testing::TestWithParam<LogPathCase> {};

// Attaches a working log, then tries a second path and logs one line. Where that line ends up
// shows which log the filter holds after success, a failed open or a refused argument.
TEST_P(AttachLogPaths, AnswersAndWhatIsLoggedAfter) {
  ScratchDir dir;
  FilterRef filter;
  ASSERT_EQ(filter.AttachLog(dir.File("first.txt")), S_OK);
  IQuillfenLog2* log = filter.Query<IQuillfenLog2>(IID_IQuillfenLog2);
  // A std::string cannot be built from a null pointer, so the null case uses an empty text here
  // and passes the real null to AttachLog below.
  std::string path = GetParam().path != nullptr ? GetParam().path : "";
  // Skips the five characters of "<dir>" and the slash: "<dir>/second.txt" becomes "second.txt" in
  // the scratch directory.
  if (path.rfind("<dir>", 0) == 0) path = dir.File(path.substr(6));
  EXPECT_EQ(log->AttachLog(GetParam().path != nullptr ? path.c_str() : nullptr),
            GetParam().expected);
  filter.Query<IMediaEventSink>(IID_IMediaEventSink)->Release();
  // -1 differs from each expected error, so an answer that was not stored would be noticed.
  LONG error = -1;
  EXPECT_EQ(log->GetLogError(&error), S_OK);
  EXPECT_EQ(error, GetParam().logError);
  EXPECT_EQ(log->GetLogError(nullptr), E_POINTER);
  log->Release();
  const std::string text = "Get Media event sink interface\n";
  if (GetParam().expected == S_OK) {
    // The first file stays empty because the only line was logged after the switch.
    EXPECT_EQ(ReadFile(dir.File("first.txt")), "");
    EXPECT_EQ(ReadFile(path), text);
  } else if (GetParam().expected == E_FAIL) {
    // The old log was closed before the new one was tried: the filter has none now.
    EXPECT_EQ(ReadFile(dir.File("first.txt")), "");
  } else {
    // A refused argument leaves the log as it was.
    EXPECT_EQ(ReadFile(dir.File("first.txt")), text);
  }
}

// The refused arguments expect error 0 because the first log is still attached and working; a
// failed open leaves its errno value behind.
INSTANTIATE_TEST_SUITE_P(Paths, AttachLogPaths,
                         ::testing::Values(LogPathCase{"NewFile", "<dir>/second.txt", S_OK, 0},
                                           LogPathCase{"MissingDirectory", "<dir>/missing/log.txt",
                                                       E_FAIL, ENOENT},
                                           LogPathCase{"Empty", "", E_INVALIDARG, 0},
                                           LogPathCase{"Null", nullptr, E_POINTER, 0}),
                         [](const auto& test) { return std::string(test.param.name); });

// A log on a device that takes nothing (a full disk): the filter goes on, and says so when asked.
TEST(AttachLogDevice, FullDeviceIsToldByGetLogError) {
  // On Linux, /dev/full can be opened but fails each write with ENOSPC. The test is skipped where
  // the device does not exist.
  if (!qf_test::FileExists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  FilterRef filter;
  // Attaching succeeds because opening the device does; the error appears only once a line is
  // written.
  ASSERT_EQ(filter.AttachLog("/dev/full"), S_OK);
  IQuillfenLog2* log = filter.Query<IQuillfenLog2>(IID_IQuillfenLog2);
  LONG error = -1;
  filter.Query<IMediaEventSink>(IID_IMediaEventSink)->Release();  // logs a line
  EXPECT_EQ(log->GetLogError(&error), S_OK);
  EXPECT_EQ(error, ENOSPC);
  // A new log starts afresh.
  ScratchDir dir;
  ASSERT_EQ(log->AttachLog(dir.File("log.txt").c_str()), S_OK);
  EXPECT_EQ(log->GetLogError(&error), S_OK);
  // The ENOSPC of the previous log must not carry over to the new one.
  EXPECT_EQ(error, 0);
  log->Release();
}

}  // namespace
}  // namespace filter_test

}  // namespace quillfen
