// OuterUnknown: the object that aggregates a COM object under test. It answers IUnknown with
// itself and hands every other interface to the inner object, counting its own references and
// recording what it is asked, so a test sees which calls of the inner object's interfaces come
// back to the outer one. Header-only; the test links the platform.
#ifndef QUILLFEN_TESTS_SUPPORT_OUTER_UNKNOWN_H_
#define QUILLFEN_TESTS_SUPPORT_OUTER_UNKNOWN_H_

#include <vector>

#include "platform/platform.h"

namespace quillfen {

namespace qf_test {

class OuterUnknown final : public IUnknown {
 public:
  // `initialReferences`: the count to start from (the caller's own reference, if any).
  explicit OuterUnknown(long initialReferences = 0) : references(initialReferences) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    asked.push_back(riid);
    if (ppv == nullptr) return E_POINTER;
    if (riid == IID_IUnknown) {
      *ppv = static_cast<IUnknown*>(this);
      AddRef();
      return S_OK;
    }
    return inner->QueryInterface(riid, ppv);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++references); }
  ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--references); }

  IUnknown* inner = nullptr;  // the aggregated object's non-delegating IUnknown
  long references;
  std::vector<IID> asked;  // every interface asked of the outer object, in order
};

}  // namespace qf_test

}  // namespace quillfen

#endif  // QUILLFEN_TESTS_SUPPORT_OUTER_UNKNOWN_H_
