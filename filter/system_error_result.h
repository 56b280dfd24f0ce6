// The capture status's system error (errno here, a Win32 error on Windows) as the HRESULT a
// DirectShow call answers for it.
#ifndef QUILLFEN_FILTER_SYSTEM_ERROR_RESULT_H_
#define QUILLFEN_FILTER_SYSTEM_ERROR_RESULT_H_

#include <cstdint>

#include "platform/platform.h"

namespace quillfen {

// On Windows HRESULT_FROM_WIN32 of the code; elsewhere the Win32 form of the errno values a
// file's creation meets (a missing folder, no access, a full disk, a name too long), else
// E_FAIL. 0 (the filter refused by itself) gives E_FAIL.
HRESULT SystemErrorResult(std::int32_t systemError);

}  // namespace quillfen

#endif  // QUILLFEN_FILTER_SYSTEM_ERROR_RESULT_H_
