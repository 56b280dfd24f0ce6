// What a transform carries from the sample it receives to the one it delivers.
#include "dshow/sample_properties.h"

#include <gtest/gtest.h>

#include <ostream>

#include "dshow/mem_allocator.h"

namespace quillfen {

namespace {

// Runs CopySampleProperties between two samples of one allocator and checks that the target ends
// up with what the source has and nothing else. The fixture takes both samples from a committed
// pool. Each case sets some properties on the source after giving the target conflicting ones, so
// a property that was not copied or not cleared shows up.
struct PropertiesCase {
  const char* name;
  bool start, stop, mediaTimes, syncPoint, preroll, discontinuity;
  // GoogleTest finds this function by argument lookup and prints the case's name instead of its
  // raw bytes.
  friend void PrintTo(const PropertiesCase& c, std::ostream* os) { *os << c.name; }
};

class SamplePropertiesTest : public ::testing::TestWithParam<PropertiesCase> {
 protected:
  void SetUp() override {
    HRESULT hr = S_OK;
    allocator_ = CMemAllocator::Create(nullptr, &hr);
    ASSERT_NE(allocator_, nullptr);
    allocator_->AddRef();
    // Two buffers, because source and target are held at the same time and a pool of one would
    // leave the second GetBuffer waiting.
    ALLOCATOR_PROPERTIES request{2, 16, 1, 0};
    ALLOCATOR_PROPERTIES actual{};
    ASSERT_EQ(allocator_->SetProperties(&request, &actual), S_OK);
    ASSERT_EQ(allocator_->Commit(), S_OK);
    ASSERT_EQ(allocator_->GetBuffer(&source_, nullptr, nullptr, 0), S_OK);
    ASSERT_EQ(allocator_->GetBuffer(&target_, nullptr, nullptr, 0), S_OK);
  }
  void TearDown() override {
    // SetUp may have stopped at a failed check, so either sample can still be null here.
    if (source_ != nullptr) source_->Release();
    if (target_ != nullptr) target_->Release();
    allocator_->Decommit();
    allocator_->Release();
  }

  CMemAllocator* allocator_ = nullptr;
  IMediaSample* source_ = nullptr;
  IMediaSample* target_ = nullptr;
};

// The target starts with every property set to other values, so what the source lacks must be
// cleared rather than left behind.
TEST_P(SamplePropertiesTest, TargetTakesExactlyTheSourcesProperties) {
  const PropertiesCase& c = GetParam();
  REFERENCE_TIME staleStart = 7, staleStop = 8;
  LONGLONG staleMediaStart = 70, staleMediaStop = 80;
  target_->SetTime(&staleStart, &staleStop);
  target_->SetMediaTime(&staleMediaStart, &staleMediaStop);
  // Each flag starts as the opposite of the expected value, so a flag that is never written fails
  // the test, whether it should be set or clear.
  target_->SetSyncPoint(!c.syncPoint);
  target_->SetPreroll(!c.preroll);
  target_->SetDiscontinuity(!c.discontinuity);

  REFERENCE_TIME start = 1000, stop = 2000;
  LONGLONG mediaStart = 10, mediaStop = 20;
  // Passing no stop time gives the sample a start only, which differs from having no time at all.
  if (c.start) source_->SetTime(&start, c.stop ? &stop : nullptr);
  if (c.mediaTimes) source_->SetMediaTime(&mediaStart, &mediaStop);
  source_->SetSyncPoint(c.syncPoint);
  source_->SetPreroll(c.preroll);
  source_->SetDiscontinuity(c.discontinuity);

  CopySampleProperties(source_, target_);

  REFERENCE_TIME gotStart = -1, gotStop = -1;
  const HRESULT times = target_->GetTime(&gotStart, &gotStop);
  if (!c.start) {
    EXPECT_EQ(times, VFW_E_SAMPLE_TIME_NOT_SET);
  } else if (!c.stop) {
    // The target had a stop of 8 before the copy. If that survived, GetTime would return S_OK
    // instead of reporting a missing stop.
    EXPECT_EQ(times, VFW_S_NO_STOP_TIME);
    EXPECT_EQ(gotStart, start);
  } else {
    EXPECT_EQ(times, S_OK);
    EXPECT_EQ(gotStart, start);
    EXPECT_EQ(gotStop, stop);
  }
  LONGLONG gotMediaStart = -1, gotMediaStop = -1;
  const HRESULT mediaTimes = target_->GetMediaTime(&gotMediaStart, &gotMediaStop);
  if (c.mediaTimes) {
    EXPECT_EQ(mediaTimes, S_OK);
    EXPECT_EQ(gotMediaStart, mediaStart);
    EXPECT_EQ(gotMediaStop, mediaStop);
  } else {
    // The stale media times 70 and 80 must be gone, not just ignored.
    EXPECT_EQ(mediaTimes, VFW_E_MEDIA_TIME_NOT_SET);
  }
  EXPECT_EQ(target_->IsSyncPoint() == S_OK, c.syncPoint);
  EXPECT_EQ(target_->IsPreroll() == S_OK, c.preroll);
  EXPECT_EQ(target_->IsDiscontinuity() == S_OK, c.discontinuity);
}

// The flags follow the struct's order: start, stop, media times, sync point, preroll,
// discontinuity. The last row has media times without stream times, so the two kinds must be
// copied independently.
INSTANTIATE_TEST_SUITE_P(
    Cases, SamplePropertiesTest,
    ::testing::Values(PropertiesCase{"Everything", true, true, true, true, true, true},
                      PropertiesCase{"StartWithoutStop", true, false, false, true, false, false},
                      PropertiesCase{"Nothing", false, false, false, false, false, false},
                      PropertiesCase{"MediaTimesOnly", false, false, true, false, true, true}),
    [](const ::testing::TestParamInfo<PropertiesCase>& param) { return param.param.name; });

}  // namespace

}  // namespace quillfen
