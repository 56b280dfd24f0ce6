// MemoryStream: an IStream over bytes in memory, for the settings' IPersistStream, where the
// stand-in has no stream of its own. It can be told to take fewer bytes than it is given (a full
// medium) and to refuse seeking (a stream that only goes forward).
#ifndef QUILLFEN_TESTS_FILTER_MEMORY_STREAM_H_
#define QUILLFEN_TESTS_FILTER_MEMORY_STREAM_H_

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/platform.h"

namespace quillfen {

namespace filter_test {

// Keeps the whole stream in one string with a single cursor that reads, writes and seeks share. A
// test supplies the starting bytes, lets a Save or Load run on the stream, then checks the bytes
// and the position left behind. The cursor stays within the string, since writes and seeks that
// pass its end grow it. Operations outside reading, writing and seeking answer E_NOTIMPL, apart
// from Commit, which has nothing to flush.
class MemoryStream final : public IStream {
 public:
  explicit MemoryStream(std::string bytes = {}) : bytes_(std::move(bytes)) {}

  const std::string& bytes() const { return bytes_; }
  std::size_t position() const { return position_; }
  // Writes stop after this many bytes in all (a full medium).
  void LimitTo(std::size_t bytes) { limit_ = bytes; }
  // Cannot be undone. Even a Seek that would only ask for the current position fails from then on.
  void RefuseSeeking() { seekable_ = false; }

  // IStream derives from ISequentialStream and that from IUnknown, so one pointer serves all
  // three. No reference is counted, because the counts below are constants.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (ppv == nullptr) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_ISequentialStream || riid == IID_IStream) {
      *ppv = static_cast<IStream*>(this);
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  // The test owns the stream on its stack.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  // Never 0, so no caller takes its release for the last one.
  ULONG STDMETHODCALLTYPE Release() override { return 1; }

  // The subtraction cannot wrap because position_ never exceeds the size. With 10 bytes and the
  // cursor at 8, a read of 4 copies 2 and answers S_FALSE.
  HRESULT STDMETHODCALLTYPE Read(void* pv, ULONG cb, ULONG* pcbRead) override {
    const std::size_t count = std::min<std::size_t>(cb, bytes_.size() - position_);
    std::memcpy(pv, bytes_.data() + position_, count);
    position_ += count;
    if (pcbRead != nullptr) *pcbRead = static_cast<ULONG>(count);
    return count == cb ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Write(const void* pv, ULONG cb, ULONG* pcbWritten) override {
    // The limit counts from the start of the stream, not per write. With a limit of 20 and the
    // cursor at 0, a write of 32 stores 20 bytes and then reports the full medium. The comparison
    // keeps the subtraction from wrapping once the cursor is past the limit.
    const std::size_t room = limit_ > position_ ? limit_ - position_ : 0;
    const std::size_t count = std::min<std::size_t>(cb, room);
    // Only ever grows, so a write in the middle replaces bytes and keeps the tail.
    if (bytes_.size() < position_ + count) bytes_.resize(position_ + count);
    std::memcpy(bytes_.data() + position_, pv, count);
    position_ += count;
    if (pcbWritten != nullptr) *pcbWritten = static_cast<ULONG>(count);
    return count == cb ? S_OK : STG_E_MEDIUMFULL;
  }
  HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER dlibMove, DWORD dwOrigin,
                                 ULARGE_INTEGER* plibNewPosition) override {
    if (!seekable_) return STG_E_INVALIDFUNCTION;
    const LONGLONG base = dwOrigin == STREAM_SEEK_SET   ? 0
                          : dwOrigin == STREAM_SEEK_CUR ? static_cast<LONGLONG>(position_)
                                                        : static_cast<LONGLONG>(bytes_.size());
    const LONGLONG target = base + dlibMove.QuadPart;
    // Tested before the cast, which would turn a negative target into a huge position. The cursor
    // stays where it was.
    if (target < 0) return STG_E_INVALIDFUNCTION;
    position_ = static_cast<std::size_t>(target);
    // Fills the gap with zero bytes and so keeps the bound that Read's subtraction needs.
    if (position_ > bytes_.size()) bytes_.resize(position_);
    if (plibNewPosition != nullptr) plibNewPosition->QuadPart = position_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*,
                                   ULARGE_INTEGER*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Revert() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Stat(STATSTG*, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Clone(IStream**) override { return E_NOTIMPL; }

 private:
  std::string bytes_;
  std::size_t position_ = 0;
  // The largest std::size_t, which means no limit.
  std::size_t limit_ = static_cast<std::size_t>(-1);
  bool seekable_ = true;
};

}  // namespace filter_test

}  // namespace quillfen

#endif  // QUILLFEN_TESTS_FILTER_MEMORY_STREAM_H_
