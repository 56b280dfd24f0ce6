/*
 * Turns a class id into an object in two steps: GetClassObjectFromTemplates finds the table entry
 * and wraps it in a factory, whose CreateInstance then calls the entry's creation function.
 * Factories and objects both start with a count of 0, so each path takes a reference before
 * handing anything out. CanUnloadModuleNow reads the module-wide counts that live factories and
 * LockServer change.
 */
#include "dshow/class_factory.h"

#include <new>

CClassFactory::CClassFactory(const CFactoryTemplate* entry)
    : CBaseObject("Class factory"), entry_(entry) {}

HRESULT STDMETHODCALLTYPE CClassFactory::QueryInterface(REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_IClassFactory) {
    *ppv = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE CClassFactory::AddRef() {
  return static_cast<ULONG>(InterlockedIncrement(&references_));
}

ULONG STDMETHODCALLTYPE CClassFactory::Release() {
  // The returned count is used rather than references_ read again: once decremented, another
  // thread's Release may already have deleted the factory.
  const LONG count = InterlockedDecrement(&references_);
  if (count == 0) {
    delete this;
    return 0;
  }
  return static_cast<ULONG>(count);
}

HRESULT STDMETHODCALLTYPE CClassFactory::CreateInstance(IUnknown* outer, REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  if (outer != nullptr && riid != IID_IUnknown) return E_NOINTERFACE;

  HRESULT hr = S_OK;
  CUnknown* object = entry_->m_lpfnNew(outer, &hr);
  if (object == nullptr) return FAILED(hr) ? hr : E_OUTOFMEMORY;
  if (FAILED(hr)) {
    // Never handed out, so no reference was taken: deleting it is the whole of its release.
    delete object;
    return hr;
  }
  // The answer holds the one reference; the object goes again if it does not have `riid`.
  IUnknown* inner = object->NonDelegatingUnknown();
  // Keeps the object alive during the query. On success the count goes 1, 2, then 1 after the
  // Release below; on a refusal it goes 1, then 0, which destroys the object.
  inner->AddRef();
  hr = inner->QueryInterface(riid, ppv);
  inner->Release();
  return hr;
}

HRESULT STDMETHODCALLTYPE CClassFactory::LockServer(BOOL lock) {
  CModuleCounts::LockServer(lock);
  return S_OK;
}

namespace quillfen {

HRESULT GetClassObjectFromTemplates(std::span<const CFactoryTemplate> templates, REFCLSID rclsid,
                                    REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  // Tested before the class id, so an unsupported interface gives E_NOINTERFACE even for a class
  // the table lacks.
  if (riid != IID_IClassFactory && riid != IID_IUnknown) return E_NOINTERFACE;
  for (const CFactoryTemplate& entry : templates) {
    if (!entry.IsClassID(rclsid)) continue;
    // The factory keeps the address of the entry itself, so the span must refer to storage that
    // outlasts it, not to a temporary array.
    auto* factory = new (std::nothrow) CClassFactory(&entry);
    if (factory == nullptr) return E_OUTOFMEMORY;
    factory->AddRef();
    *ppv = static_cast<IClassFactory*>(factory);
    return S_OK;
  }
  return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT CanUnloadModuleNow() {
  // A lock count below zero, after more unlocks than locks, is treated as unlocked.
  return CModuleCounts::ObjectsActive() == 0 && CModuleCounts::ServerLocks() <= 0 ? S_OK : S_FALSE;
}

}  // namespace quillfen
