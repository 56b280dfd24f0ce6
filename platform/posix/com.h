// The COM base: IUnknown, task memory, interlocked counts.
#ifndef QUILLFEN_PLATFORM_POSIX_COM_H_
#define QUILLFEN_PLATFORM_POSIX_COM_H_

#include "platform/posix/guid.h"
#include "platform/posix/hresult.h"
#include "platform/posix/win_types.h"

inline constexpr IID IID_IUnknown{
    0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

struct IUnknown {
  virtual HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) = 0;
  virtual ULONG STDMETHODCALLTYPE AddRef() = 0;
  virtual ULONG STDMETHODCALLTYPE Release() = 0;
};
using LPUNKNOWN = IUnknown*;

// Memory that crosses an interface (media type format blocks, enumerated types, pin ids): the
// receiver frees what the callee allocated, so both use this one allocator.
LPVOID CoTaskMemAlloc(SIZE_T size);
void CoTaskMemFree(LPVOID block);

// Atomic 32-bit counts; each returns the new value.
LONG InterlockedIncrement(volatile LONG* addend);
LONG InterlockedDecrement(volatile LONG* addend);

#endif  // QUILLFEN_PLATFORM_POSIX_COM_H_
