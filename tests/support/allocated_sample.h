// AllocatedSample: one media sample from an allocator of the test's own (one 64-byte buffer,
// committed), so that a pin's answer to Receive depends on the pin's state alone and not on
// the connection's allocator. Header-only; the test links dshow.
#ifndef QUILLFEN_TESTS_SUPPORT_ALLOCATED_SAMPLE_H_
#define QUILLFEN_TESTS_SUPPORT_ALLOCATED_SAMPLE_H_

#include <gtest/gtest.h>

#include "dshow/mem_allocator.h"

namespace quillfen {

namespace qf_test {

class AllocatedSample {
 public:
  AllocatedSample() {
    HRESULT hr = S_OK;
    allocator_ = CMemAllocator::Create(nullptr, &hr);
    EXPECT_NE(allocator_, nullptr);
    allocator_->AddRef();
    ALLOCATOR_PROPERTIES want{1, 64, 1, 0}, got{};
    EXPECT_EQ(allocator_->SetProperties(&want, &got), S_OK);
    EXPECT_EQ(allocator_->Commit(), S_OK);
    EXPECT_EQ(allocator_->GetBuffer(&sample_, nullptr, nullptr, 0), S_OK);
  }
  ~AllocatedSample() {
    sample_->Release();
    allocator_->Decommit();
    allocator_->Release();
  }
  AllocatedSample(const AllocatedSample&) = delete;
  AllocatedSample& operator=(const AllocatedSample&) = delete;

  IMediaSample* get() const { return sample_; }

 private:
  CMemAllocator* allocator_ = nullptr;
  IMediaSample* sample_ = nullptr;
};

}  // namespace qf_test

}  // namespace quillfen

#endif  // QUILLFEN_TESTS_SUPPORT_ALLOCATED_SAMPLE_H_
