#include "tests/windows/quillfen_filter_factory.h"

#include "filter/mpa_capture_filter.h"

namespace quillfen {

namespace wine_test {

// The filter is linked into the test program and made by its creation function, as the class
// factory does: a construction failure destroys the object and is answered.
ComRef<IBaseFilter> CreateQuillfenFilter(HRESULT* hr) {
  *hr = S_OK;
  CUnknown* object = CMpaCaptureFilter::CreateInstance(nullptr, hr);
  if (object == nullptr) return {};
  if (FAILED(*hr)) {
    delete object;
    return {};
  }
  ComRef<IBaseFilter> filter;
  *hr = object->NonDelegatingQueryInterface(IID_IBaseFilter, filter.OutVoid());
  if (FAILED(*hr)) delete object;
  return filter;
}

}  // namespace wine_test

}  // namespace quillfen
