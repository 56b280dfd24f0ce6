// The filter mappers, through which a module lists its filters for the graph builder:
// IFilterMapper2 and the older IFilterMapper, the records they take, and the classes that
// serve them.
//
// The stand-in's mappers (CoCreateInstance with CLSID_FilterMapper2 or CLSID_FilterMapper)
// record what is registered, in memory, for the process; the test hooks below read the record,
// take either mapper away and make their calls fail.
#ifndef QUILLFEN_PLATFORM_POSIX_FILTER_MAPPER_H_
#define QUILLFEN_PLATFORM_POSIX_FILTER_MAPPER_H_

#include <string>
#include <vector>

#include "platform/posix/com.h"
#include "platform/posix/guid.h"
#include "platform/posix/win_types.h"

inline constexpr CLSID CLSID_FilterMapper{
    0xE436EBB2, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
inline constexpr CLSID CLSID_FilterMapper2{
    0xCDA42200, 0xBD88, 0x11D0, {0xBD, 0x4E, 0x00, 0xA0, 0xC9, 0x11, 0xCE, 0x86}};
// The category of filters registered without one ("DirectShow Filters").
inline constexpr CLSID CLSID_LegacyAmFilterCategory{
    0x083863F1, 0x70DE, 0x11D0, {0xBD, 0x40, 0x00, 0xA0, 0xC9, 0x11, 0xCE, 0x86}};
inline constexpr IID IID_IFilterMapper{
    0x56A868A3, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
inline constexpr IID IID_IFilterMapper2{
    0xB79BB0B0, 0x33C1, 0x11D1, {0xAB, 0xE1, 0x00, 0xA0, 0xC9, 0x05, 0xF3, 0x75}};

#define MERIT_DO_NOT_USE 0x00200000u

struct REGPINTYPES {
  const CLSID* clsMajorType;
  const CLSID* clsMinorType;
};

struct REGFILTERPINS {
  LPWSTR strName;
  BOOL bRendered;
  BOOL bOutput;
  BOOL bZero;
  BOOL bMany;
  const CLSID* clsConnectsToFilter;
  const WCHAR* strConnectsToPin;
  UINT nMediaTypes;
  const REGPINTYPES* lpMediaType;
};

struct REGPINMEDIUM {
  CLSID clsMedium;
  DWORD dw1;
  DWORD dw2;
};

enum {
  REG_PINFLAG_B_ZERO = 0x1,
  REG_PINFLAG_B_RENDERER = 0x2,
  REG_PINFLAG_B_MANY = 0x4,
  REG_PINFLAG_B_OUTPUT = 0x8,
};

struct REGFILTERPINS2 {
  DWORD dwFlags;
  UINT cInstances;
  UINT nMediaTypes;
  const REGPINTYPES* lpMediaType;
  UINT nMediums;
  const REGPINMEDIUM* lpMedium;
  const CLSID* clsPinCategory;
};

// dwVersion 1 describes the pins with REGFILTERPINS (cPins, rgPins), 2 with REGFILTERPINS2.
struct REGFILTER2 {
  DWORD dwVersion;
  DWORD dwMerit;
  union {
    struct {
      ULONG cPins;
      const REGFILTERPINS* rgPins;
    };
    struct {
      ULONG cPins2;
      const REGFILTERPINS2* rgPins2;
    };
  };
};

// Enumeration and monikers are not served here; the types only keep the method slots.
struct IMoniker;
struct IEnumMoniker;
struct IEnumRegFilters;
using LPCOLESTR = const WCHAR*;

struct IFilterMapper : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE RegisterFilter(CLSID clsid, LPCWSTR Name, DWORD dwMerit) = 0;
  virtual HRESULT STDMETHODCALLTYPE RegisterFilterInstance(CLSID clsid, LPCWSTR Name,
                                                           CLSID* MRId) = 0;
  virtual HRESULT STDMETHODCALLTYPE RegisterPin(CLSID Filter, LPCWSTR Name, BOOL bRendered,
                                                BOOL bOutput, BOOL bZero, BOOL bMany,
                                                CLSID ConnectsToFilter, LPCWSTR ConnectsToPin) = 0;
  virtual HRESULT STDMETHODCALLTYPE RegisterPinType(CLSID clsFilter, LPCWSTR strName,
                                                    CLSID clsMajorType, CLSID clsSubType) = 0;
  virtual HRESULT STDMETHODCALLTYPE UnregisterFilter(CLSID Filter) = 0;
  virtual HRESULT STDMETHODCALLTYPE UnregisterFilterInstance(CLSID MRId) = 0;
  virtual HRESULT STDMETHODCALLTYPE UnregisterPin(CLSID Filter, LPCWSTR Name) = 0;
  virtual HRESULT STDMETHODCALLTYPE EnumMatchingFilters(IEnumRegFilters** ppEnum, DWORD dwMerit,
                                                        BOOL bInputNeeded, CLSID clsInMaj,
                                                        CLSID clsInSub, BOOL bRender,
                                                        BOOL bOutputNeeded, CLSID clsOutMaj,
                                                        CLSID clsOutSub) = 0;
};

struct IFilterMapper2 : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE CreateCategory(REFCLSID clsidCategory, DWORD dwCategoryMerit,
                                                   LPCWSTR Description) = 0;
  virtual HRESULT STDMETHODCALLTYPE UnregisterFilter(const CLSID* pclsidCategory,
                                                     LPCOLESTR szInstance, REFCLSID Filter) = 0;
  virtual HRESULT STDMETHODCALLTYPE RegisterFilter(REFCLSID clsidFilter, LPCWSTR Name,
                                                   IMoniker** ppMoniker,
                                                   const CLSID* pclsidCategory,
                                                   LPCOLESTR szInstance,
                                                   const REGFILTER2* prf2) = 0;
  virtual HRESULT STDMETHODCALLTYPE EnumMatchingFilters(
      IEnumMoniker** ppEnum, DWORD dwFlags, BOOL bExactMatch, DWORD dwMerit, BOOL bInputNeeded,
      DWORD cInputTypes, const GUID* pInputTypes, const REGPINMEDIUM* pMedIn,
      const CLSID* pPinCategoryIn, BOOL bRender, BOOL bOutputNeeded, DWORD cOutputTypes,
      const GUID* pOutputTypes, const REGPINMEDIUM* pMedOut, const CLSID* pPinCategoryOut) = 0;
};

namespace quillfen::standin {

// What the mappers hold for one registered filter.
struct MappedPinType {
  GUID majorType;
  GUID subType;
};
struct MappedPin {
  std::wstring name;
  BOOL rendered;
  BOOL output;
  BOOL zero;
  BOOL many;
  CLSID connectsToFilter;
  std::wstring connectsToPin;
  std::vector<MappedPinType> types;
};
struct MappedFilter {
  CLSID clsid;
  CLSID category;
  std::wstring name;
  DWORD merit;
  int mapperVersion;  // 2: through IFilterMapper2, 1: through IFilterMapper
  std::vector<MappedPin> pins;
};

// The mapper methods whose answers a test may replace.
enum class MapperCall {
  kRegisterFilter,    // both mappers' RegisterFilter
  kUnregisterFilter,  // both mappers' UnregisterFilter
  kRegisterPin,       // IFilterMapper::RegisterPin
  kRegisterPinType,   // IFilterMapper::RegisterPinType
};

// The filters registered now, in the order of their registration.
std::vector<MappedFilter> MappedFilters();
// Whether CoCreateInstance finds the mapper of `version` (1 or 2); both are there by default.
void SetFilterMapperAvailable(int version, bool available);
// From now on `call` answers `hr` (and does nothing) on either mapper; S_OK restores it.
void FailMapperCall(MapperCall call, HRESULT hr);
// Empties the record, makes both mappers available and clears every failure.
void ResetFilterMappers();

}  // namespace quillfen::standin

#endif  // QUILLFEN_PLATFORM_POSIX_FILTER_MAPPER_H_
