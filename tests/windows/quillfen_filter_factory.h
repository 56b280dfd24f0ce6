// How the Windows tests obtain a "DVD Quillfen" filter.
#ifndef QUILLFEN_TESTS_WINDOWS_QUILLFEN_FILTER_FACTORY_H_
#define QUILLFEN_TESTS_WINDOWS_QUILLFEN_FILTER_FACTORY_H_

#include "platform/platform.h"
#include "tests/windows/com_ref.h"

namespace quillfen {

namespace wine_test {

// A new filter's IBaseFilter with one reference held by the result; empty with the failure in
// *hr when it cannot be made.
ComRef<IBaseFilter> CreateQuillfenFilter(HRESULT* hr);

}  // namespace wine_test

}  // namespace quillfen

#endif  // QUILLFEN_TESTS_WINDOWS_QUILLFEN_FILTER_FACTORY_H_
