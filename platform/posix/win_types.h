// Integer, handle and time types of the Windows API, with the widths they have on 32-bit
// Windows (LONG is 32 bits even where the native long is 64).
#ifndef QUILLFEN_PLATFORM_POSIX_WIN_TYPES_H_
#define QUILLFEN_PLATFORM_POSIX_WIN_TYPES_H_

#include <cstddef>
#include <cstdint>

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = std::uint32_t;
using ULONG = std::uint32_t;
using LONG = std::int32_t;
using BOOL = std::int32_t;
using LONGLONG = std::int64_t;
using ULONGLONG = std::uint64_t;
using LONG_PTR = std::intptr_t;
using ULONG_PTR = std::uintptr_t;
using DWORD_PTR = std::uintptr_t;
using HRESULT = std::int32_t;
using SIZE_T = std::size_t;
using LPDWORD = DWORD*;
using HANDLE = void*;
using LPVOID = void*;
using PVOID = void*;
using MMRESULT = UINT;

// Text: 8-bit strings, and wide strings as the compiler's wchar_t so that L"" literals mean the
// same on both builds (wchar_t is 16 bits on Windows, wider here; only the stand-in sees that).
using CHAR = char;
using LPSTR = char*;
using LPCSTR = const char*;
using WCHAR = wchar_t;
using LPWSTR = WCHAR*;
using LPCWSTR = const WCHAR*;

// Media times in 100-ns units.
using REFERENCE_TIME = LONGLONG;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// Calling conventions are those of the compiler here; on 32-bit Windows they are stdcall.
#define WINAPI
#define STDMETHODCALLTYPE
#define STDMETHODIMP HRESULT STDMETHODCALLTYPE
#define STDMETHODIMP_(type) type STDMETHODCALLTYPE

#define SUCCEEDED(hr) (static_cast<HRESULT>(hr) >= 0)
#define FAILED(hr) (static_cast<HRESULT>(hr) < 0)

#endif  // QUILLFEN_PLATFORM_POSIX_WIN_TYPES_H_
