// The filter as a COM object: its interfaces, aggregation, pins, setup and the module count.
#include <gtest/gtest.h>

#include <cwchar>

#include "dshow/object_count.h"
#include "tests/dshow/test_in_place_filter.h"
#include "tests/support/outer_unknown.h"

namespace quillfen {

namespace {

using qf_test::OuterUnknown;

class FilterIdentityTest : public ::testing::Test {
 protected:
  // A starting count rather than zero, so objects alive before the test do not matter; each test
  // must release all it made.
  void SetUp() override { baseObjects_ = CModuleCounts::ObjectsActive(); }
  void TearDown() override { EXPECT_EQ(CModuleCounts::ObjectsActive(), baseObjects_); }

 private:
  LONG baseObjects_ = 0;
};

TEST_F(FilterIdentityTest, InterfacesOfTheFilter) {
  HRESULT hr = S_OK;
  TestInPlaceFilter* filter = TestInPlaceFilter::Create(nullptr, &hr);
  IUnknown* unknown = filter->NonDelegatingUnknown();
  void* base = nullptr;
  void* media = nullptr;
  void* persist = nullptr;
  ASSERT_EQ(unknown->QueryInterface(IID_IBaseFilter, &base), S_OK);
  ASSERT_EQ(unknown->QueryInterface(IID_IMediaFilter, &media), S_OK);
  ASSERT_EQ(unknown->QueryInterface(IID_IPersist, &persist), S_OK);
  // IBaseFilter derives from IMediaFilter and that from IPersist, so one pointer serves all three;
  // comparing as void* checks the address itself.
  EXPECT_EQ(base, media);
  EXPECT_EQ(base, persist);
  void* setup = nullptr;
  ASSERT_EQ(unknown->QueryInterface(IID_IAMovieSetup, &setup), S_OK);
  // No setup data: nothing to register or unregister.
  EXPECT_EQ(static_cast<IAMovieSetup*>(setup)->Register(), S_FALSE);
  EXPECT_EQ(static_cast<IAMovieSetup*>(setup)->Unregister(), S_FALSE);
  // Any non-null address will do: the failing query has to set it to null.
  void* none = &hr;
  EXPECT_EQ(unknown->QueryInterface(IID_IQualityControl, &none), E_NOINTERFACE);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(unknown->QueryInterface(IID_IBaseFilter, nullptr), E_POINTER);
  CLSID clsid{};
  EXPECT_EQ(static_cast<IBaseFilter*>(base)->GetClassID(&clsid), S_OK);
  EXPECT_TRUE(clsid == kTestFilterClsid);
  static_cast<IUnknown*>(setup)->Release();
  static_cast<IUnknown*>(persist)->Release();
  static_cast<IUnknown*>(media)->Release();
  static_cast<IUnknown*>(base)->Release();
  // The four successful queries added one reference each, and those are given back above; this is
  // the one from Create.
  EXPECT_EQ(unknown->Release(), 0u);
}

TEST_F(FilterIdentityTest, TwoPinsCountingOnTheFilter) {
  HRESULT hr = S_OK;
  TestInPlaceFilter* filter = TestInPlaceFilter::Create(nullptr, &hr);
  IEnumPins* pins = nullptr;
  ASSERT_EQ(filter->EnumPins(&pins), S_OK);
  IPin* got[3] = {};
  ULONG fetched = 0;
  // Three are asked for and two exist, hence S_FALSE with fetched at 2.
  EXPECT_EQ(pins->Next(3, got, &fetched), S_FALSE);
  ASSERT_EQ(fetched, 2u);
  const wchar_t* names[] = {L"Input", L"Output"};
  const PIN_DIRECTION directions[] = {PINDIR_INPUT, PINDIR_OUTPUT};
  for (int i = 0; i < 2; ++i) {
    PIN_INFO info{};
    ASSERT_EQ(got[i]->QueryPinInfo(&info), S_OK);
    EXPECT_EQ(std::wcscmp(info.achName, names[i]), 0);
    EXPECT_EQ(info.dir, directions[i]);
    EXPECT_EQ(info.pFilter, static_cast<IBaseFilter*>(filter));
    // QueryPinInfo hands out a counted filter pointer; keeping it would raise the count of 2
    // expected below.
    info.pFilter->Release();
    IPin* found = nullptr;
    ASSERT_EQ(filter->FindPin(names[i], &found), S_OK);
    EXPECT_EQ(found, got[i]);
    found->Release();
  }
  IPin* missing = nullptr;
  EXPECT_EQ(filter->FindPin(L"Nowhere", &missing), VFW_E_NOT_FOUND);
  EXPECT_EQ(filter->GetPinCount(), 2);
  EXPECT_EQ(filter->GetPin(2), nullptr);
  pins->Release();
  // The pins' references are the filter's: it lives until the last of them goes.
  EXPECT_EQ(filter->NonDelegatingRelease(), 2u);
  got[0]->Release();
  // A pin's Release answers with the filter's count: 3 with the reference from Create, 2 after the
  // filter's own release, 1 after got[0], 0 here. The filter is destroyed with this call, so
  // nothing may touch it or its pins afterwards.
  EXPECT_EQ(got[1]->Release(), 0u);
}

TEST_F(FilterIdentityTest, AggregatedFilterPassesIUnknownToTheOuterObject) {
  OuterUnknown outer(1);
  HRESULT hr = S_OK;
  TestInPlaceFilter* filter = TestInPlaceFilter::Create(&outer, &hr);
  // Has to be set before the first query, as the outer object finds IBaseFilter through it.
  outer.inner = filter->NonDelegatingUnknown();

  IBaseFilter* base = nullptr;
  ASSERT_EQ(outer.QueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(&base)), S_OK);
  EXPECT_EQ(outer.references, 2);  // the reference went to the outer object
  const std::size_t queriesBefore = outer.asked.size();
  IUnknown* identity = nullptr;
  ASSERT_EQ(base->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
  EXPECT_EQ(identity, static_cast<IUnknown*>(&outer));
  // The one extra logged query shows that base forwarded the call instead of answering it itself.
  EXPECT_EQ(outer.asked.size(), queriesBefore + 1);
  EXPECT_EQ(outer.references, 3);
  // From 3, this release gives 2, the AddRef on base 3 again, and the two releases of base 2 and
  // then 1, the outer object's starting count.
  identity->Release();
  base->AddRef();
  EXPECT_EQ(outer.references, 3);
  base->Release();
  base->Release();
  EXPECT_EQ(outer.references, 1);

  // Pins count on the filter, which counts on the outer object too.
  IPin* pin = filter->GetPin(0);
  pin->AddRef();
  EXPECT_EQ(outer.references, 2);
  pin->Release();

  // Only the inner count keeps the filter alive: the outer object releases it last.
  EXPECT_EQ(outer.inner->Release(), 0u);
}

}  // namespace

}  // namespace quillfen
