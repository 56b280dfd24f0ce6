// The memory allocator and its samples: properties, the wait for a free buffer, decommit, and
// what a sample carries.
#include "dshow/mem_allocator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

#include "dshow/object_count.h"

namespace quillfen {

namespace {

// Exercises the allocator on its own, without a graph: properties are set, the pool is committed,
// samples are taken and released, and the pool is decommitted. The fixture owns one reference and
// compares the module's object count before and after. Since a sample handed out holds its
// allocator, a test must release every sample it took or the teardown checks fail.
class MemAllocatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    baseObjects_ = CModuleCounts::ObjectsActive();
    HRESULT hr = S_OK;
    // Create returns the object without a reference for the caller, hence the AddRef below. This
    // is why the single Release in TearDown must reach zero.
    allocator_ = CMemAllocator::Create(nullptr, &hr);
    ASSERT_NE(allocator_, nullptr);
    allocator_->AddRef();
  }
  void TearDown() override {
    allocator_->Decommit();
    EXPECT_EQ(allocator_->Release(), 0u);
    EXPECT_EQ(CModuleCounts::ObjectsActive(), baseObjects_);
  }
  // The defaults ask for no particular alignment and no prefix.
  HRESULT Set(long buffers, long bytes, long align = 1, long prefix = 0) {
    ALLOCATOR_PROPERTIES request{buffers, bytes, align, prefix};
    ALLOCATOR_PROPERTIES actual{};
    return allocator_->SetProperties(&request, &actual);
  }

  CMemAllocator* allocator_ = nullptr;

 private:
  LONG baseObjects_ = 0;
};

TEST_F(MemAllocatorTest, PropertiesAreCheckedAndFixedWhileCommitted) {
  struct Case {
    long buffers, bytes, align, prefix;
    HRESULT expected;
  };
  // The accepted rows include the smallest pool, one buffer of one byte. Zero buffers, zero bytes
  // and a negative prefix are invalid arguments, while alignments of 3 and 0 have an error code of
  // their own.
  const Case cases[] = {
      {2, 100, 1, 0, S_OK},           {1, 1, 16, 8, S_OK},           {0, 100, 1, 0, E_INVALIDARG},
      {2, 0, 1, 0, E_INVALIDARG},     {2, 100, 1, -1, E_INVALIDARG}, {2, 100, 3, 0, VFW_E_BADALIGN},
      {2, 100, 0, 0, VFW_E_BADALIGN},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Set(c.buffers, c.bytes, c.align, c.prefix), c.expected)
        << c.buffers << " x " << c.bytes << " align " << c.align << " prefix " << c.prefix;
  }
  ASSERT_EQ(Set(2, 100, 16, 8), S_OK);
  ASSERT_EQ(allocator_->Commit(), S_OK);
  EXPECT_EQ(Set(4, 100), VFW_E_ALREADY_COMMITTED);
  IMediaSample* sample = nullptr;
  ASSERT_EQ(allocator_->GetBuffer(&sample, nullptr, nullptr, 0), S_OK);
  BYTE* pointer = nullptr;
  ASSERT_EQ(sample->GetPointer(&pointer), S_OK);
  // The alignment applies to the start of the prefix, not to the data. With a prefix of 8 and an
  // alignment of 16, the data pointer itself lies 8 bytes past a multiple of 16.
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(pointer - 8) % 16, 0u);  // prefix then buffer
  EXPECT_EQ(sample->GetSize(), 100);
  // Decommit succeeds while a sample is still out, but the properties stay locked until that
  // sample comes back. The error changes from already committed to buffers outstanding.
  ASSERT_EQ(allocator_->Decommit(), S_OK);
  EXPECT_EQ(Set(4, 100), VFW_E_BUFFERS_OUTSTANDING);
  sample->Release();
  EXPECT_EQ(Set(4, 100), S_OK);
}

TEST_F(MemAllocatorTest, CommitNeedsPropertiesAndGetBufferNeedsCommit) {
  // Nothing has been set yet, so there is no size to allocate.
  EXPECT_EQ(allocator_->Commit(), VFW_E_SIZENOTSET);
  ASSERT_EQ(Set(1, 10), S_OK);
  IMediaSample* sample = nullptr;
  EXPECT_EQ(allocator_->GetBuffer(&sample, nullptr, nullptr, 0), VFW_E_NOT_COMMITTED);
  // The failed call must leave the pointer null, so a caller cannot mistake it for a sample.
  EXPECT_EQ(sample, nullptr);
}

TEST_F(MemAllocatorTest, GetBufferWaitsForAFreeBufferAndDecommitEndsTheWait) {
  ASSERT_EQ(Set(1, 10), S_OK);
  ASSERT_EQ(allocator_->Commit(), S_OK);
  IMediaSample* first = nullptr;
  ASSERT_EQ(allocator_->GetBuffer(&first, nullptr, nullptr, 0), S_OK);
  IMediaSample* none = nullptr;
  // The only buffer is out, so a caller that declines to wait is turned away at once.
  EXPECT_EQ(allocator_->GetBuffer(&none, nullptr, nullptr, AM_GBF_NOWAIT), VFW_E_TIMEOUT);

  // A waiter gets the buffer once it comes back.
  std::atomic<HRESULT> waited{E_FAIL};
  IMediaSample* second = nullptr;
  // It does not matter whether the thread asks before or after the release below: it gets the
  // buffer either way. The main thread reads second only after the join.
  std::thread waiter([&] { waited = allocator_->GetBuffer(&second, nullptr, nullptr, 0); });
  first->Release();
  waiter.join();
  ASSERT_EQ(waited.load(), S_OK);
  EXPECT_EQ(second, first);  // the same buffer, handed out again

  // A waiter blocked on an empty pool leaves when the allocator is decommitted.
  std::atomic<HRESULT> ended{S_OK};
  std::thread blocked([&] {
    IMediaSample* s = nullptr;
    ended = allocator_->GetBuffer(&s, nullptr, nullptr, 0);
  });
  // Most likely blocked by now; Decommit ends the wait or the attempt either way.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  allocator_->Decommit();
  blocked.join();
  EXPECT_EQ(ended.load(), VFW_E_NOT_COMMITTED);
  // Releasing after the decommit is allowed, and needed here so that the allocator's count can
  // reach zero in TearDown.
  second->Release();
}

TEST_F(MemAllocatorTest, SampleIsHandedOutCleanAndHoldsTheAllocator) {
  ASSERT_EQ(Set(1, 64), S_OK);
  ASSERT_EQ(allocator_->Commit(), S_OK);
  IMediaSample* sample = nullptr;
  ASSERT_EQ(allocator_->GetBuffer(&sample, nullptr, nullptr, 0), S_OK);
  REFERENCE_TIME start = 10;
  REFERENCE_TIME stop = 20;
  EXPECT_EQ(sample->SetTime(&start, &stop), S_OK);
  // The limit is the buffer size: 65 bytes do not fit in 64. Both refused calls are followed by a
  // valid length, which the next user must not see.
  EXPECT_EQ(sample->SetActualDataLength(65), VFW_E_BUFFER_OVERFLOW);
  EXPECT_EQ(sample->SetActualDataLength(-1), E_INVALIDARG);
  EXPECT_EQ(sample->SetActualDataLength(5), S_OK);
  sample->SetDiscontinuity(TRUE);
  sample->SetSyncPoint(TRUE);
  sample->SetPreroll(TRUE);
  AM_MEDIA_TYPE type{};
  // The GUID has no meaning here; it only gives the sample a type that must be gone later.
  type.majortype = IID_IPin;
  EXPECT_EQ(sample->SetMediaType(&type), S_OK);
  sample->Release();

  // The pool holds one buffer, so this is the sample just released, and any property left from its
  // last use would show.
  ASSERT_EQ(allocator_->GetBuffer(&sample, nullptr, nullptr, 0), S_OK);
  REFERENCE_TIME t0 = -1;
  REFERENCE_TIME t1 = -1;
  EXPECT_EQ(sample->GetTime(&t0, &t1), VFW_E_SAMPLE_TIME_NOT_SET);
  // The length returns to the full buffer size, not to the 5 set before.
  EXPECT_EQ(sample->GetActualDataLength(), 64);
  EXPECT_EQ(sample->IsDiscontinuity(), S_FALSE);
  EXPECT_EQ(sample->IsSyncPoint(), S_FALSE);
  EXPECT_EQ(sample->IsPreroll(), S_FALSE);
  AM_MEDIA_TYPE* carried = nullptr;
  EXPECT_EQ(sample->GetMediaType(&carried), S_FALSE);
  EXPECT_EQ(carried, nullptr);

  // Start only: the stop reads as start + 1.
  EXPECT_EQ(sample->SetTime(&start, nullptr), S_OK);
  EXPECT_EQ(sample->GetTime(&t0, &t1), VFW_S_NO_STOP_TIME);
  EXPECT_EQ(t0, 10);
  EXPECT_EQ(t1, 11);

  // The sample keeps its allocator alive past the caller's last reference.
  allocator_->AddRef();
  // The AddRef and Release pair only reads the count: one reference is the fixture's, the other is
  // held on behalf of the sample.
  EXPECT_EQ(allocator_->Release(), 2u);
  allocator_->Decommit();
  sample->Release();
}

TEST_F(MemAllocatorTest, SampleProperties2RoundTrip) {
  ASSERT_EQ(Set(1, 64), S_OK);
  ASSERT_EQ(allocator_->Commit(), S_OK);
  IMediaSample* sample = nullptr;
  ASSERT_EQ(allocator_->GetBuffer(&sample, nullptr, nullptr, 0), S_OK);
  IMediaSample2* sample2 = nullptr;
  ASSERT_EQ(sample->QueryInterface(IID_IMediaSample2, reinterpret_cast<void**>(&sample2)), S_OK);

  AM_SAMPLE2_PROPERTIES props{};
  props.cbData = sizeof props;
  // The splice point flag becomes the sync point, and the two validity flags make the times count.
  // Discontinuity is left out, so it must read as false.
  props.dwSampleFlags = AM_SAMPLE_SPLICEPOINT | AM_SAMPLE_TIMEVALID | AM_SAMPLE_STOPVALID;
  props.lActual = 12;
  props.tStart = 100;
  props.tStop = 200;
  props.dwStreamId = AM_STREAM_CONTROL;
  ASSERT_EQ(sample2->SetProperties(sizeof props, reinterpret_cast<const BYTE*>(&props)), S_OK);
  REFERENCE_TIME start = 0;
  REFERENCE_TIME stop = 0;
  EXPECT_EQ(sample->GetTime(&start, &stop), S_OK);
  EXPECT_EQ(start, 100);
  EXPECT_EQ(stop, 200);
  EXPECT_EQ(sample->GetActualDataLength(), 12);
  EXPECT_EQ(sample->IsSyncPoint(), S_OK);
  EXPECT_EQ(sample->IsDiscontinuity(), S_FALSE);

  AM_SAMPLE2_PROPERTIES back{};
  ASSERT_EQ(sample2->GetProperties(sizeof back, reinterpret_cast<BYTE*>(&back)), S_OK);
  EXPECT_EQ(back.dwStreamId, static_cast<DWORD>(AM_STREAM_CONTROL));
  // The buffer size and pointer were zero in the structure passed in, yet the sample still reports
  // its real ones.
  EXPECT_EQ(back.cbBuffer, 64);
  BYTE* pointer = nullptr;
  sample->GetPointer(&pointer);
  EXPECT_EQ(back.pbBuffer, pointer);

  props.lActual = 65;
  EXPECT_EQ(sample2->SetProperties(sizeof props, reinterpret_cast<const BYTE*>(&props)),
            VFW_E_BUFFER_OVERFLOW);
  // A size larger than the structure is refused outright.
  EXPECT_EQ(sample2->SetProperties(sizeof props + 1, reinterpret_cast<const BYTE*>(&props)),
            E_INVALIDARG);
  // Both pointers hold a reference, so both must be released before the buffer returns to the
  // pool.
  sample2->Release();
  sample->Release();
}

}  // namespace

}  // namespace quillfen
