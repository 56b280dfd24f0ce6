// The calling thread's last error and the Win32 error codes the tree uses, with the values the
// Windows SDK gives them, and their HRESULT form.
#ifndef QUILLFEN_PLATFORM_POSIX_WIN_ERROR_H_
#define QUILLFEN_PLATFORM_POSIX_WIN_ERROR_H_

#include "platform/posix/hresult.h"
#include "platform/posix/win_types.h"

#define ERROR_SUCCESS 0L
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_PATH_NOT_FOUND 3L
#define ERROR_ACCESS_DENIED 5L
#define ERROR_INVALID_HANDLE 6L
#define ERROR_OUTOFMEMORY 14L
#define ERROR_INVALID_PARAMETER 87L
#define ERROR_DISK_FULL 112L
#define ERROR_INSUFFICIENT_BUFFER 122L
#define ERROR_BUSY 170L
#define ERROR_FILENAME_EXCED_RANGE 206L
#define ERROR_MOD_NOT_FOUND 126L
#define ERROR_PROC_NOT_FOUND 127L
#define ERROR_MORE_DATA 234L
#define ERROR_NO_MORE_ITEMS 259L
#define ERROR_NO_UNICODE_TRANSLATION 1113L

// Per thread, as on Windows: the calls that document it set it when they fail.
DWORD GetLastError();
void SetLastError(DWORD error);

// A Win32 error as an HRESULT: 0x8007xxxx, and ERROR_SUCCESS (or any value <= 0) unchanged.
constexpr HRESULT HRESULT_FROM_WIN32(unsigned long error) {
  return static_cast<HRESULT>(error) <= 0
             ? static_cast<HRESULT>(error)
             : static_cast<HRESULT>((error & 0x0000FFFFu) | 0x80070000u);
}

#endif  // QUILLFEN_PLATFORM_POSIX_WIN_ERROR_H_
