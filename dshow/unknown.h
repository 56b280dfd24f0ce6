// CUnknown: COM identity, reference counting and aggregation for the framework's objects.
//
// Each object has a non-delegating IUnknown (its own identity and count) and an owner: the
// outer object's IUnknown when it is aggregated, else its own non-delegating IUnknown. The
// object's interfaces answer QueryInterface, AddRef and Release by passing them to the owner
// (QUILLFEN_DELEGATING_IUNKNOWN), so an aggregated object shows the outer object's identity.
#ifndef QUILLFEN_DSHOW_UNKNOWN_H_
#define QUILLFEN_DSHOW_UNKNOWN_H_

#include "dshow/object_count.h"
#include "platform/platform.h"

class CUnknown : public CBaseObject {
 public:
  // `outer`: the aggregating object's IUnknown, or null when the object stands alone.
  CUnknown(const char* objectName, LPUNKNOWN outer);
  ~CUnknown() override = default;

  // The IUnknown every interface of the object delegates to.
  LPUNKNOWN GetOwner() const { return owner_; }
  // The object's own IUnknown, which an aggregating object holds and queries.
  LPUNKNOWN NonDelegatingUnknown() { return &inner_; }

  // May override: answer the object's own interfaces and call this for the rest. This answers
  // IID_IUnknown with the non-delegating IUnknown, and any other iid with E_NOINTERFACE and
  // *ppv null. E_POINTER for a null ppv.
  virtual HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv);
  // Interlocked count; the object deletes itself when Release brings it to 0. Pins override
  // both to count on their filter instead.
  virtual ULONG STDMETHODCALLTYPE NonDelegatingAddRef();
  virtual ULONG STDMETHODCALLTYPE NonDelegatingRelease();

 private:
  // The non-delegating IUnknown as a COM interface.
  class Inner final : public IUnknown {
   public:
    explicit Inner(CUnknown* self) : self_(self) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
      return self_->NonDelegatingQueryInterface(riid, ppv);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return self_->NonDelegatingAddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return self_->NonDelegatingRelease(); }

   private:
    CUnknown* self_;
  };

  Inner inner_;
  const LPUNKNOWN owner_;
  volatile LONG references_ = 0;
};

// Stores `unknown` (an interface pointer of the right type) in *ppv with one reference.
HRESULT GetInterface(LPUNKNOWN unknown, void** ppv);

// The IUnknown methods of a class that derives from CUnknown and from COM interfaces: all of
// them pass to the owner.
#define QUILLFEN_DELEGATING_IUNKNOWN                                           \
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override { \
    return GetOwner()->QueryInterface(riid, ppv);                              \
  }                                                                            \
  ULONG STDMETHODCALLTYPE AddRef() override { return GetOwner()->AddRef(); }   \
  ULONG STDMETHODCALLTYPE Release() override { return GetOwner()->Release(); }

#endif  // QUILLFEN_DSHOW_UNKNOWN_H_
