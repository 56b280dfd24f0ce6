// Helpers of the filter tests: scratch files, generated PCM, a filter with one reference.
#ifndef QUILLFEN_TESTS_FILTER_FILTER_TEST_SUPPORT_H_
#define QUILLFEN_TESTS_FILTER_FILTER_TEST_SUPPORT_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "filter/control_command.h"
#include "filter/mpa_capture_filter.h"
#include "tests/support/little_endian.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/signal_generators.h"
#include "tests/support/test_files.h"
#include "tests/support/wav_bytes.h"

namespace quillfen {

namespace filter_test {

using qf_test::Le32;
using qf_test::PathBuffer;
using qf_test::ReadFile;
using qf_test::ScratchDir;

inline int CountOf(const std::string& text, const std::string& part) {
  int count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

// `pairs` 16-bit stereo pairs as little-endian bytes: a tone on the left, another on the right.
inline std::vector<BYTE> StereoTone(int pairs) {
  const std::string bytes = qf_test::PcmBytes(qf_test::StereoTone(pairs, 997.0, 440.0, 12000.0));
  return std::vector<BYTE>(bytes.begin(), bytes.end());
}

// A new filter held by one reference, released at the end of the scope. Its capture stops
// spend their waits with `sleeper`, by default on the calling thread; its captures' writers
// have the queue and the gate of `writeBehind`, by default those of the module's filters.
class FilterRef {
 public:
  explicit FilterRef(StopSleeper sleeper = SleepOnCallingThread,
                     WriteBehindConfig writeBehind = {}) {
    HRESULT hr = S_OK;
    CUnknown* object =
        CMpaCaptureFilter::CreateInstance(nullptr, &hr, std::move(sleeper), std::move(writeBehind));
    EXPECT_EQ(hr, S_OK);
    EXPECT_NE(object, nullptr);
    filter_ = static_cast<CMpaCaptureFilter*>(object);
    EXPECT_EQ(object->NonDelegatingUnknown()->QueryInterface(IID_IBaseFilter,
                                                             reinterpret_cast<void**>(&base_)),
              S_OK);
  }
  ~FilterRef() { Release(); }
  FilterRef(const FilterRef&) = delete;
  FilterRef& operator=(const FilterRef&) = delete;

  // Lets the filter go before the end of the scope.
  void Release() {
    if (base_ != nullptr) base_->Release();
    base_ = nullptr;
    filter_ = nullptr;
  }

  CMpaCaptureFilter* operator->() const { return filter_; }
  CMpaCaptureFilter* get() const { return filter_; }
  IBaseFilter* base() const { return base_; }

  // An interface of the filter through its QueryInterface, with a reference for the caller.
  template <typename Interface>
  Interface* Query(REFIID iid) const {
    Interface* result = nullptr;
    EXPECT_EQ(base_->QueryInterface(iid, reinterpret_cast<void**>(&result)), S_OK);
    return result;
  }

  HRESULT AttachLog(const std::string& path) const {
    IQuillfenLog* log = Query<IQuillfenLog>(IID_IQuillfenLog);
    const HRESULT hr = log->AttachLog(path.c_str());
    log->Release();
    return hr;
  }

  // Control channel command, as the host sends it.
  HRESULT Command(ControlCommand command, LONG_PTR param1, LONG_PTR param2 = 0) const {
    return Notify(EventCode(command), param1, param2);
  }
  HRESULT Notify(long code, LONG_PTR param1, LONG_PTR param2) const {
    IMediaEventSink* sink = Query<IMediaEventSink>(IID_IMediaEventSink);
    const HRESULT hr = sink->Notify(code, param1, param2);
    sink->Release();
    return hr;
  }

 private:
  CMpaCaptureFilter* filter_ = nullptr;
  IBaseFilter* base_ = nullptr;
};

}  // namespace filter_test

}  // namespace quillfen

#endif  // QUILLFEN_TESTS_FILTER_FILTER_TEST_SUPPORT_H_
