// MakeFilter: how the host-side filters come into being. The filters are made with
// new (std::nothrow) and report a failure of their construction through an HRESULT out
// parameter; the caller gets the filter with one reference, or null with the reason.
#ifndef QUILLFEN_TOOLS_GRAPH_MAKE_FILTER_H_
#define QUILLFEN_TOOLS_GRAPH_MAKE_FILTER_H_

#include "platform/platform.h"

namespace quillfen {

// When `hr` (the caller's check of its arguments) succeeded, `make(&hr)` makes the filter,
// null when out of memory. A filter whose construction failed is deleted. The result goes to
// *phr when given. `make` is a lambda of the filter's own Create, so that a private
// constructor stays private.
template <typename Filter, typename Make>
Filter* MakeFilter(HRESULT hr, HRESULT* phr, Make make) {
  Filter* filter = nullptr;
  if (SUCCEEDED(hr)) {
    filter = make(&hr);
    if (filter == nullptr) hr = E_OUTOFMEMORY;
  }
  if (filter != nullptr && FAILED(hr)) {
    delete filter;
    filter = nullptr;
  }
  if (filter != nullptr) filter->NonDelegatingAddRef();
  if (phr != nullptr) *phr = hr;
  return filter;
}

}  // namespace quillfen

#endif  // QUILLFEN_TOOLS_GRAPH_MAKE_FILTER_H_
