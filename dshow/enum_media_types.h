// CEnumMediaTypes: IEnumMediaTypes over a pin's GetMediaType list.
//
// The enumerator holds a reference on the pin (so on its filter). When the pin's type version
// changes after the enumerator was made (or Reset), Next and Skip answer
// VFW_E_ENUM_OUT_OF_SYNC until Reset.
#ifndef QUILLFEN_DSHOW_ENUM_MEDIA_TYPES_H_
#define QUILLFEN_DSHOW_ENUM_MEDIA_TYPES_H_

#include "dshow/unknown.h"
#include "platform/platform.h"

class CBasePin;

class CEnumMediaTypes final : public CUnknown, public IEnumMediaTypes {
 public:
  // A new enumerator with one reference, positioned like `position_from` (null: at the
  // start); null when memory runs out.
  static CEnumMediaTypes* Create(CBasePin* pin, const CEnumMediaTypes* position_from);
  ~CEnumMediaTypes() override;

  QUILLFEN_DELEGATING_IUNKNOWN
  HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

  // Each type is a CoTaskMemAlloc copy that the caller deletes (DeleteMediaType). S_OK when
  // cMediaTypes were fetched, else S_FALSE; pcFetched may be null only for cMediaTypes 1.
  HRESULT STDMETHODCALLTYPE Next(ULONG cMediaTypes, AM_MEDIA_TYPE** ppMediaTypes,
                                 ULONG* pcFetched) override;
  HRESULT STDMETHODCALLTYPE Skip(ULONG cMediaTypes) override;
  HRESULT STDMETHODCALLTYPE Reset() override;
  HRESULT STDMETHODCALLTYPE Clone(IEnumMediaTypes** ppEnum) override;

 private:
  explicit CEnumMediaTypes(CBasePin* pin);

  CBasePin* const pin_;
  int position_ = 0;
  LONG version_;
};

#endif  // QUILLFEN_DSHOW_ENUM_MEDIA_TYPES_H_
