// GrabbedBuffers: the sample grabber's callback, keeping a copy of every buffer that reaches
// the grabber (times, length, bytes), in order of arrival.
#ifndef QUILLFEN_TESTS_WINDOWS_GRABBED_BUFFERS_H_
#define QUILLFEN_TESTS_WINDOWS_GRABBED_BUFFERS_H_

#include <qedit.h>

#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/platform.h"

namespace quillfen {

namespace wine_test {

struct GrabbedBuffer {
  bool hasTimes = false;  // GetTime answered S_OK (start and stop both set)
  REFERENCE_TIME start = 0;
  REFERENCE_TIME stop = 0;
  std::vector<BYTE> bytes;  // GetActualDataLength bytes from GetPointer
  // The streaming thread's x87 control word as the buffer arrived, after the filters upstream
  // (platform/x87_precision.h; 0 where that does not read it).
  std::uint16_t x87ControlWord = 0;
};

// A plain object owned by the test; its COM count is not used for its lifetime, so it must
// outlive the grabber it is given to. SampleCB runs on the streaming thread of the graph.
class GrabbedBuffers final : public ISampleGrabberCB {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE SampleCB(double sampleTime, IMediaSample* sample) override;
  HRESULT STDMETHODCALLTYPE BufferCB(double sampleTime, BYTE* buffer, LONG length) override;

  std::vector<GrabbedBuffer> Buffers() const;

  // From now on, each buffer's SampleCB leaves the streaming thread's x87 control word at
  // `word` once it has read it, so that the buffers after it reach the filters upstream at that
  // word, as a host's thread would have it. Set before the graph runs.
  void HoldX87ControlWord(std::uint16_t word) { heldWord_ = word; }

 private:
  mutable std::mutex lock_;
  std::vector<GrabbedBuffer> buffers_;
  std::uint16_t heldWord_ = 0;  // 0: the word is left alone
};

}  // namespace wine_test

}  // namespace quillfen

#endif  // QUILLFEN_TESTS_WINDOWS_GRABBED_BUFFERS_H_
