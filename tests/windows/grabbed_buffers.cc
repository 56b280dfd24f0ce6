/*
 * Copies each sample on the streaming thread and gives the test a snapshot of the copies, with one
 * mutex guarding the list between the two.
 */
#include "tests/windows/grabbed_buffers.h"

#include "platform/x87_precision.h"

namespace quillfen {

namespace wine_test {

HRESULT STDMETHODCALLTYPE GrabbedBuffers::QueryInterface(REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  // No AddRef goes with the pointer handed out, since AddRef and Release only return constants
  // here.
  if (riid == IID_IUnknown || riid == IID_ISampleGrabberCB) {
    *ppv = static_cast<ISampleGrabberCB*>(this);
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

HRESULT STDMETHODCALLTYPE GrabbedBuffers::SampleCB(double, IMediaSample* sample) {
  GrabbedBuffer copy;
  copy.x87ControlWord = ReadX87ControlWord();
  // Written after the read above, so the copy records the word upstream left, not the held one.
  if (heldWord_ != 0) WriteX87ControlWord(heldWord_);
  copy.hasTimes = sample->GetTime(&copy.start, &copy.stop) == S_OK;
  BYTE* data = nullptr;
  const long length = sample->GetActualDataLength();
  // A sample without readable data is still appended, with empty bytes, so the list's size counts
  // arrivals.
  if (SUCCEEDED(sample->GetPointer(&data)) && data != nullptr && length > 0) {
    copy.bytes.assign(data, data + length);
  }
  // Taken only once the copy is complete, so Buffers() never waits for sample bytes being copied.
  std::lock_guard<std::mutex> hold(lock_);
  buffers_.push_back(std::move(copy));
  return S_OK;
}

// Only SampleCB is asked for (callback kind 0).
HRESULT STDMETHODCALLTYPE GrabbedBuffers::BufferCB(double, BYTE*, LONG) { return E_NOTIMPL; }

std::vector<GrabbedBuffer> GrabbedBuffers::Buffers() const {
  std::lock_guard<std::mutex> hold(lock_);
  return buffers_;
}

}  // namespace wine_test

}  // namespace quillfen
