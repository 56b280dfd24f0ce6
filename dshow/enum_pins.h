// CEnumPins: IEnumPins over a filter's pins, in the filter's order.
//
// The enumerator holds a reference on the filter. When the filter's pin version changes after
// the enumerator was made (or Reset), Next and Skip answer VFW_E_ENUM_OUT_OF_SYNC until Reset.
#ifndef QUILLFEN_DSHOW_ENUM_PINS_H_
#define QUILLFEN_DSHOW_ENUM_PINS_H_

#include "dshow/unknown.h"
#include "platform/platform.h"

class CBaseFilter;

class CEnumPins final : public CUnknown, public IEnumPins {
 public:
  // A new enumerator with one reference, positioned like `position_from` (null: at the
  // start); null when memory runs out.
  static CEnumPins* Create(CBaseFilter* filter, const CEnumPins* position_from);
  ~CEnumPins() override;

  QUILLFEN_DELEGATING_IUNKNOWN
  HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

  // Each pin handed out carries a reference. S_OK when cPins were fetched, else S_FALSE;
  // pcFetched may be null only for cPins 1.
  HRESULT STDMETHODCALLTYPE Next(ULONG cPins, IPin** ppPins, ULONG* pcFetched) override;
  HRESULT STDMETHODCALLTYPE Skip(ULONG cPins) override;
  HRESULT STDMETHODCALLTYPE Reset() override;
  HRESULT STDMETHODCALLTYPE Clone(IEnumPins** ppEnum) override;

 private:
  explicit CEnumPins(CBaseFilter* filter);

  CBaseFilter* const filter_;
  int position_ = 0;
  LONG version_;
};

#endif  // QUILLFEN_DSHOW_ENUM_PINS_H_
