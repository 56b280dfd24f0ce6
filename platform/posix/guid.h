// GUIDs as COM lays them out, and their comparison.
#ifndef QUILLFEN_PLATFORM_POSIX_GUID_H_
#define QUILLFEN_PLATFORM_POSIX_GUID_H_

#include "platform/posix/win_types.h"

// Plain aggregate identifiers that can be built and compared in constant expressions, with both
// operators deferring to one field-by-field comparison.
struct GUID {
  DWORD Data1;
  WORD Data2;
  WORD Data3;
  BYTE Data4[8];
};
using IID = GUID;
using CLSID = GUID;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

constexpr bool IsEqualGUID(REFGUID a, REFGUID b) {
  // MEDIATYPE_Audio and MEDIASUBTYPE_PCM differ in Data1 alone, so this line tells them apart; the
  // loop over Data4 runs only when these three fields agree.
  if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
  for (int i = 0; i < 8; ++i) {
    if (a.Data4[i] != b.Data4[i]) return false;
  }
  return true;
}
constexpr bool operator==(REFGUID a, REFGUID b) { return IsEqualGUID(a, b); }
constexpr bool operator!=(REFGUID a, REFGUID b) { return !IsEqualGUID(a, b); }

inline constexpr GUID GUID_NULL{0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
inline constexpr CLSID CLSID_NULL{0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};

#endif  // QUILLFEN_PLATFORM_POSIX_GUID_H_
