/*
 * Gives an object its own IUnknown beside the owner its interfaces delegate to, and deletes it
 * when its count falls to 0. The count starts at 0, so a new object needs a first AddRef or
 * successful query before any Release.
 */
#include "dshow/unknown.h"

CUnknown::CUnknown(const char* objectName, LPUNKNOWN outer)
    : CBaseObject(objectName), inner_(this), owner_(outer != nullptr ? outer : &inner_) {}

HRESULT STDMETHODCALLTYPE CUnknown::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  if (riid == IID_IUnknown) return GetInterface(&inner_, ppv);
  *ppv = nullptr;
  return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE CUnknown::NonDelegatingAddRef() {
  return static_cast<ULONG>(InterlockedIncrement(&references_));
}

ULONG STDMETHODCALLTYPE CUnknown::NonDelegatingRelease() {
  // During destruction the count is held at 1, so a nested AddRef and Release go to 2 and back to
  // 1 without a second delete.
  const LONG count = InterlockedDecrement(&references_);
  if (count == 0) {
    // A destructor that hands out and drops a reference of its own must not reach 0 again.
    references_ = 1;
    delete this;
    return 0;
  }
  return static_cast<ULONG>(count);
}

HRESULT GetInterface(LPUNKNOWN unknown, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  *ppv = unknown;
  unknown->AddRef();
  return S_OK;
}
