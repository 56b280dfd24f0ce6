// The registry, in memory: keys under the predefined roots, with REG_SZ, REG_DWORD and binary
// values, through the advapi32 calls the tree uses.
//
// Key and value names compare without regard to ASCII case, as on Windows; a path's parts are
// separated by '\'. A handle names its key by path: once the key is deleted, calls on it answer
// ERROR_KEY_DELETED. A key with subkeys cannot be deleted (ERROR_ACCESS_DENIED): callers delete
// deepest first. The default value of a key is the value with the empty (or null) name. The
// registry belongs to the process and lives as long as it; nothing is kept on disk. It starts as
// a fresh system's does, holding the machine's own classes (platform/posix/system_registry.h)
// and nothing else.
#ifndef QUILLFEN_PLATFORM_POSIX_REGISTRY_H_
#define QUILLFEN_PLATFORM_POSIX_REGISTRY_H_

#include "platform/posix/kernel_objects.h"
#include "platform/posix/win_error.h"
#include "platform/posix/win_types.h"

struct HKEY__;
using HKEY = HKEY__*;
using PHKEY = HKEY*;
using LSTATUS = LONG;
using REGSAM = DWORD;
using LPBYTE = BYTE*;

struct FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
};
using PFILETIME = FILETIME*;

#define HKEY_CLASSES_ROOT (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000000u)))
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000001u)))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000002u)))

#define ERROR_KEY_DELETED 1018L

#define REG_NONE 0u
#define REG_SZ 1u
#define REG_BINARY 3u
#define REG_DWORD 4u

#define REG_OPTION_NON_VOLATILE 0u
#define REG_CREATED_NEW_KEY 1u
#define REG_OPENED_EXISTING_KEY 2u

// Access rights are accepted and not checked.
#define KEY_QUERY_VALUE 0x0001u
#define KEY_SET_VALUE 0x0002u
#define KEY_CREATE_SUB_KEY 0x0004u
#define KEY_ENUMERATE_SUB_KEYS 0x0008u
#define KEY_READ 0x20019u
#define KEY_WRITE 0x20006u
#define KEY_ALL_ACCESS 0xF003Fu

// Opens `subKey` of `key` (null or empty: `key` itself), creating each missing part.
// `disposition` (may be null) tells whether the key was new.
LSTATUS RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR keyClass, DWORD options,
                        REGSAM desired, LPSECURITY_ATTRIBUTES security, PHKEY result,
                        LPDWORD disposition);
// Opens an existing key; ERROR_FILE_NOT_FOUND when it is not there.
LSTATUS RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM desired, PHKEY result);
LSTATUS RegCloseKey(HKEY key);
// Stores `size` bytes of `data` as the value `valueName` (null or empty: the default value).
LSTATUS RegSetValueExA(HKEY key, LPCSTR valueName, DWORD reserved, DWORD type, const BYTE* data,
                       DWORD size);
// Reads a value: its type into *type, its bytes into `data` of *size bytes. *size gets the
// value's size; ERROR_MORE_DATA when `data` is too small, ERROR_FILE_NOT_FOUND when there is
// no such value. `type`, `data` may be null; `size` may be null when `data` is.
LSTATUS RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                         LPDWORD size);
// The name of the subkey at `index` in name order; ERROR_NO_MORE_ITEMS past the last.
LSTATUS RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD nameSize, LPDWORD reserved,
                      LPSTR keyClass, LPDWORD classSize, PFILETIME lastWriteTime);
// Deletes the key `subKey` of `key`, which must have no subkeys.
LSTATUS RegDeleteKeyA(HKEY key, LPCSTR subKey);

// The same calls for wide text (registry_wide.cc). Names and REG_SZ data are converted between
// WCHAR and the stand-in's 8-bit code page, UTF-8 (platform/posix/wide_text.h), which holds
// every code point: a value written through one kind of call reads the same through the other,
// as the UTF-16 that Windows stores does. Wide REG_SZ sizes count bytes of WCHAR units; wide
// text with a unit that is no code point, or stored text that is not UTF-8, answers
// ERROR_NO_UNICODE_TRANSLATION.
LSTATUS RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD reserved, LPWSTR keyClass, DWORD options,
                        REGSAM desired, LPSECURITY_ATTRIBUTES security, PHKEY result,
                        LPDWORD disposition);
LSTATUS RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD options, REGSAM desired, PHKEY result);
LSTATUS RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD reserved, DWORD type, const BYTE* data,
                       DWORD size);
LSTATUS RegQueryValueExW(HKEY key, LPCWSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                         LPDWORD size);
LSTATUS RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameSize, LPDWORD reserved,
                      LPWSTR keyClass, LPDWORD classSize, PFILETIME lastWriteTime);
LSTATUS RegDeleteKeyW(HKEY key, LPCWSTR subKey);

namespace quillfen::standin {

// Test hooks of the registry. Returns it to a fresh system's (the machine's own classes only;
// handles still open on other keys answer ERROR_KEY_DELETED) and clears a write failure.
void ResetRegistry();
// After `successfulWrites` more successful writes (RegCreateKeyExA that creates, RegSetValueExA,
// RegDeleteKeyA), every write answers `error` until the next reset. `error` ERROR_SUCCESS turns
// the failure off.
void FailRegistryWrites(int successfulWrites, LSTATUS error);
// The number of keys below the root `root`, all levels counted.
int CountRegistryKeys(HKEY root);

}  // namespace quillfen::standin

#endif  // QUILLFEN_PLATFORM_POSIX_REGISTRY_H_
