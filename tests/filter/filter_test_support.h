// Helpers of the filter tests: scratch files, generated PCM, a filter with one reference.
#ifndef QUILLFEN_TESTS_FILTER_FILTER_TEST_SUPPORT_H_
#define QUILLFEN_TESTS_FILTER_FILTER_TEST_SUPPORT_H_

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "filter/control_command.h"
#include "filter/mpa_capture_filter.h"
#include "tests/support/little_endian.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/test_files.h"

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

// The capture stop's 2000 ms wait is recorded instead of spent while this lives.
class NoSleep {
 public:
  NoSleep() : previous_(SetSleeper([](DWORD) {})) {}
  ~NoSleep() { SetSleeper(previous_); }

 private:
  Sleeper previous_;
};

// `pairs` 16-bit stereo pairs: a tone on the left, another on the right (little-endian bytes).
inline std::vector<BYTE> StereoTone(int pairs) {
  std::vector<BYTE> bytes(static_cast<std::size_t>(pairs) * 4);
  for (int i = 0; i < pairs; ++i) {
    const auto left = static_cast<std::uint16_t>(
        static_cast<std::int16_t>(12000.0 * std::sin(2.0 * M_PI * 997.0 * i / 48000.0)));
    const auto right = static_cast<std::uint16_t>(
        static_cast<std::int16_t>(9000.0 * std::sin(2.0 * M_PI * 440.0 * i / 48000.0)));
    bytes[4 * i + 0] = static_cast<BYTE>(left);
    bytes[4 * i + 1] = static_cast<BYTE>(left >> 8);
    bytes[4 * i + 2] = static_cast<BYTE>(right);
    bytes[4 * i + 3] = static_cast<BYTE>(right >> 8);
  }
  return bytes;
}

// A new filter held by one reference, released at the end of the scope.
class FilterRef {
 public:
  FilterRef() {
    HRESULT hr = S_OK;
    CUnknown* object = CMpaCaptureFilter::CreateInstance(nullptr, &hr);
    EXPECT_EQ(hr, S_OK);
    EXPECT_NE(object, nullptr);
    filter_ = static_cast<CMpaCaptureFilter*>(object);
    EXPECT_EQ(object->NonDelegatingUnknown()->QueryInterface(IID_IBaseFilter,
                                                             reinterpret_cast<void**>(&base_)),
              S_OK);
  }
  ~FilterRef() {
    if (base_ != nullptr) base_->Release();
  }
  FilterRef(const FilterRef&) = delete;
  FilterRef& operator=(const FilterRef&) = delete;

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
