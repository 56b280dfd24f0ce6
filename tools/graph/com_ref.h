// ComRef: one owned COM reference, released when the holder goes; for the host and the tests
// that drive a graph.
#ifndef QUILLFEN_TOOLS_GRAPH_COM_REF_H_
#define QUILLFEN_TOOLS_GRAPH_COM_REF_H_

#include <utility>

#include "platform/platform.h"

namespace quillfen {

template <class T>
class ComRef {
 public:
  ComRef() = default;
  // Takes over a reference the caller already holds.
  explicit ComRef(T* adopted) : p_(adopted) {}
  ~ComRef() { Reset(); }
  ComRef(const ComRef& other) : p_(other.p_) {
    if (p_ != nullptr) p_->AddRef();
  }
  ComRef& operator=(ComRef other) {
    std::swap(p_, other.p_);
    return *this;
  }

  T* Get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

  // For out parameters: drops what is held and hands out the slot.
  T** Out() {
    Reset();
    return &p_;
  }
  void** OutVoid() { return reinterpret_cast<void**>(Out()); }

  void Reset() {
    if (p_ != nullptr) p_->Release();
    p_ = nullptr;
  }

 private:
  T* p_ = nullptr;
};

// QueryInterface of `object` for `iid`; empty when the object does not have it.
template <class T>
ComRef<T> Query(IUnknown* object, REFIID iid) {
  ComRef<T> result;
  if (object != nullptr && FAILED(object->QueryInterface(iid, result.OutVoid()))) result.Reset();
  return result;
}

}  // namespace quillfen

#endif  // QUILLFEN_TOOLS_GRAPH_COM_REF_H_
