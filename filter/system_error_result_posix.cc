/*
 * Maps the errno of a failed file creation to an HRESULT, several codes sharing one answer.
 */
#include <cerrno>

#include "filter/system_error_result.h"

namespace quillfen {

HRESULT SystemErrorResult(std::int32_t systemError) {
  switch (systemError) {
    // ENOTDIR means a path component is not a folder, so the path cannot be reached either.
    case ENOENT:
    case ENOTDIR:
      return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
    case EACCES:
    case EPERM:
    case EROFS:
      return E_ACCESSDENIED;
    case ENOSPC:
      return HRESULT_FROM_WIN32(ERROR_DISK_FULL);
    case ENAMETOOLONG:
      return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
    default:
      return E_FAIL;
  }
}

}  // namespace quillfen
