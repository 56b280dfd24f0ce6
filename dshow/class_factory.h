// A module's classes and the class factory that makes their objects.
//
// A module lists its classes in a constant table of CFactoryTemplate, one entry per class: its
// name, class id, creation function, an optional routine run at load and unload, and its
// registration record. DllGetClassObject hands out a CClassFactory for one entry; its
// CreateInstance calls the entry's creation function.
#ifndef QUILLFEN_DSHOW_CLASS_FACTORY_H_
#define QUILLFEN_DSHOW_CLASS_FACTORY_H_

#include <span>

#include "dshow/object_count.h"
#include "dshow/setup_data.h"
#include "dshow/unknown.h"
#include "platform/platform.h"

// Makes a new object: `outer` the aggregating IUnknown or null. Answers the object (count 0)
// as its CUnknown, or null. A failure goes to *phr, which the caller sets to S_OK first; an
// object may come back with a failure, which the caller then destroys.
using LPFNNewCOMObject = CUnknown* (*)(LPUNKNOWN outer, HRESULT* phr);
// Run with TRUE when the module is loaded and FALSE when it is unloaded; `clsid` the entry's.
using LPFNInitRoutine = void (*)(BOOL loading, const CLSID* clsid);

struct CFactoryTemplate {
  const WCHAR* m_Name;
  const CLSID* m_ClsID;
  LPFNNewCOMObject m_lpfnNew;
  LPFNInitRoutine m_lpfnInit;                       // may be null
  const AMOVIESETUP_FILTER* m_pAMovieSetup_Filter;  // null: nothing for the filter mapper

  bool IsClassID(REFCLSID clsid) const { return *m_ClsID == clsid; }
};

// IClassFactory for one template. Counted as an object of the module from construction to its
// last Release, so DllCanUnloadNow answers S_FALSE while one lives. Not aggregatable.
class CClassFactory final : public IClassFactory, public CBaseObject {
 public:
  // `entry` must outlive the factory (templates are constant data of the module).
  explicit CClassFactory(const CFactoryTemplate* entry);

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  // E_POINTER for a null `ppv`; E_NOINTERFACE when `outer` is given with an iid other than
  // IID_IUnknown (an aggregated object hands out only its non-delegating IUnknown). Otherwise
  // the template's creation function: no object gives its failure, or E_OUTOFMEMORY when it
  // gave none; an object with a failure is destroyed and the failure answered; else the
  // object's answer to QueryInterface (riid), which holds the one reference (a refusal there
  // destroys the object). *ppv is null on every failure.
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override;
  // Changes the module's lock count by one (CModuleCounts::LockServer). S_OK.
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override;

 private:
  ~CClassFactory() override = default;

  const CFactoryTemplate* entry_;
  volatile LONG references_ = 0;
};

namespace quillfen {

// DllGetClassObject of a module with the classes `templates`: E_POINTER for a null `ppv`;
// E_NOINTERFACE unless `riid` is IID_IClassFactory or IID_IUnknown; CLASS_E_CLASSNOTAVAILABLE
// unless `rclsid` is one of the templates'; otherwise a new CClassFactory with one reference,
// S_OK (E_OUTOFMEMORY when there is no memory for it). *ppv is null on every failure.
HRESULT GetClassObjectFromTemplates(std::span<const CFactoryTemplate> templates, REFCLSID rclsid,
                                    REFIID riid, void** ppv);

// DllCanUnloadNow: S_FALSE while any counted object of the module lives or the lock count is
// above 0, else S_OK.
HRESULT CanUnloadModuleNow();

}  // namespace quillfen

#endif  // QUILLFEN_DSHOW_CLASS_FACTORY_H_
