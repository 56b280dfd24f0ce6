/*
 * Wraps positive Win32 codes; zero would otherwise turn into S_OK.
 */
#include "filter/system_error_result.h"

namespace quillfen {

HRESULT SystemErrorResult(std::int32_t systemError) {
  if (systemError <= 0) return E_FAIL;
  return HRESULT_FROM_WIN32(static_cast<unsigned long>(systemError));
}

}  // namespace quillfen
