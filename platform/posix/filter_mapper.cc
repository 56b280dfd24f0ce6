// The stand-in's filter mappers: one record of registered filters for the process, reached
// through IFilterMapper2 and IFilterMapper alike, as both write the same registry on Windows.
#include "platform/posix/filter_mapper.h"

#include <array>
#include <map>
#include <mutex>

#include "platform/posix/com_server.h"
#include "platform/posix/system_classes.h"
#include "platform/posix/win_error.h"

namespace quillfen::standin {

namespace {

// The answer when a removal or a pin call names a filter or pin that is not in the record.
constexpr HRESULT kNotFound = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);

// The one record behind every mapper object, factory and test hook. Its methods take no lock
// themselves; callers hold `mutex` for as long as they use a pointer from Find, since a change to
// `filters` can move or destroy the entries.
struct MapperState {
  std::mutex mutex;
  std::vector<MappedFilter> filters;
  std::array<bool, 3> available{true, true, true};  // by version; [0] unused
  // Holds only calls that are set to fail; FailMapperCall erases an entry instead of storing S_OK.
  std::map<MapperCall, HRESULT> failures;

  // The answer set for `call`, or S_OK when it runs as usual. Called with the mutex held.
  HRESULT Failure(MapperCall call) const {
    auto it = failures.find(call);
    return it == failures.end() ? S_OK : it->second;
  }
  // The filter `clsid` in `category`, or null.
  MappedFilter* Find(REFCLSID clsid, REFCLSID category) {
    // Class and category together are the key, so one class listed under two categories has two
    // independent entries.
    for (MappedFilter& filter : filters) {
      if (filter.clsid == clsid && filter.category == category) return &filter;
    }
    return nullptr;
  }
  // Registers `filter`, in place of an earlier registration of the same class and category.
  void Put(MappedFilter filter) {
    // The new entry replaces the old one whole, pins included, and keeps its place in the order.
    // Put is the only way in, so no key occurs twice and Remove can stop at its first match.
    if (MappedFilter* old = Find(filter.clsid, filter.category)) {
      *old = std::move(filter);
    } else {
      filters.push_back(std::move(filter));
    }
  }
  HRESULT Remove(REFCLSID clsid, REFCLSID category) {
    for (auto it = filters.begin(); it != filters.end(); ++it) {
      if (it->clsid == clsid && it->category == category) {
        filters.erase(it);
        return S_OK;
      }
    }
    return kNotFound;
  }
};

MapperState& State() {
  // Built on the first call, and C++ makes that safe when several threads arrive at once.
  static MapperState state;
  return state;
}

// Constructing a std::wstring from a null pointer is undefined, so null becomes the empty string.
std::wstring Text(const WCHAR* text) { return text == nullptr ? std::wstring() : text; }

// A null category means the legacy one, which is also where IFilterMapper puts its filters. Either
// mapper can therefore remove what the other registered there.
const CLSID& CategoryOrDefault(const CLSID* category) {
  return category != nullptr ? *category : CLSID_LegacyAmFilterCategory;
}

// Copies the strings, class ids and types out of the caller's structures, so the record holds no
// pointer into them after the call returns.
MappedPin PinOf(const REGFILTERPINS& pin) {
  MappedPin mapped{Text(pin.strName),
                   pin.bRendered,
                   pin.bOutput,
                   pin.bZero,
                   pin.bMany,
                   pin.clsConnectsToFilter != nullptr ? *pin.clsConnectsToFilter : CLSID_NULL,
                   Text(pin.strConnectsToPin),
                   {}};
  // With nMediaTypes 0 the loop never reads lpMediaType. A null major or minor type is recorded as
  // GUID_NULL.
  for (UINT t = 0; t < pin.nMediaTypes; ++t) {
    const REGPINTYPES& type = pin.lpMediaType[t];
    mapped.types.push_back({type.clsMajorType != nullptr ? *type.clsMajorType : GUID_NULL,
                            type.clsMinorType != nullptr ? *type.clsMinorType : GUID_NULL});
  }
  return mapped;
}

// This form carries no pin name or connection target, so those stay empty, and its instances,
// mediums and pin category are not recorded. The flags are split into the separate fields: dwFlags
// 0x9 is 0x8 plus 0x1, giving output and zero true, rendered and many false.
MappedPin PinOf(const REGFILTERPINS2& pin) {
  MappedPin mapped{L"",
                   (pin.dwFlags & REG_PINFLAG_B_RENDERER) != 0,
                   (pin.dwFlags & REG_PINFLAG_B_OUTPUT) != 0,
                   (pin.dwFlags & REG_PINFLAG_B_ZERO) != 0,
                   (pin.dwFlags & REG_PINFLAG_B_MANY) != 0,
                   CLSID_NULL,
                   L"",
                   {}};
  for (UINT t = 0; t < pin.nMediaTypes; ++t) {
    const REGPINTYPES& type = pin.lpMediaType[t];
    mapped.types.push_back({type.clsMajorType != nullptr ? *type.clsMajorType : GUID_NULL,
                            type.clsMinorType != nullptr ? *type.clsMinorType : GUID_NULL});
  }
  return mapped;
}

// Reference counting shared by the mapper objects and their factories.
template <typename Interface>
class Counted : public Interface {
 public:
  // Virtual so that `delete this` in Release also runs the derived class's destructor.
  virtual ~Counted() = default;
  ULONG STDMETHODCALLTYPE AddRef() override {
    return static_cast<ULONG>(InterlockedIncrement(&references_));
  }
  ULONG STDMETHODCALLTYPE Release() override {
    // The count is kept in a local because the object, and references_ with it, may be gone by the
    // return.
    const LONG count = InterlockedDecrement(&references_);
    if (count == 0) delete this;
    return static_cast<ULONG>(count);
  }

 protected:
  // Answers for IUnknown and the one interface `own`. Success adds a reference for the caller; a
  // refusal sets *ppv to null.
  HRESULT Answer(REFIID riid, REFIID own, void** ppv) {
    if (ppv == nullptr) return E_POINTER;
    if (riid == IID_IUnknown || riid == own) {
      *ppv = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }

 private:
  // Starts at 1, the creator's own reference, which the creator drops with Release once
  // QueryInterface has run.
  volatile LONG references_ = 1;
};

class FilterMapper2 final : public Counted<IFilterMapper2> {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    return Answer(riid, IID_IFilterMapper2, ppv);
  }
  // Accepts any category without recording it; RegisterFilter does not require that its category
  // was created.
  HRESULT STDMETHODCALLTYPE CreateCategory(REFCLSID, DWORD, LPCWSTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE UnregisterFilter(const CLSID* category, LPCOLESTR,
                                             REFCLSID filter) override {
    MapperState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    // A set failure is returned before the record is touched, so a failing call leaves it
    // unchanged.
    if (HRESULT hr = state.Failure(MapperCall::kUnregisterFilter); hr != S_OK) return hr;
    return state.Remove(filter, CategoryOrDefault(category));
  }
  HRESULT STDMETHODCALLTYPE RegisterFilter(REFCLSID clsid, LPCWSTR name, IMoniker** moniker,
                                           const CLSID* category, LPCOLESTR,
                                           const REGFILTER2* description) override {
    if (description == nullptr || name == nullptr) return E_POINTER;
    // No monikers here: a caller that asks for one would find none.
    if (moniker != nullptr) return E_NOTIMPL;
    if (description->dwVersion != 1 && description->dwVersion != 2) return E_INVALIDARG;
    MapperState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (HRESULT hr = state.Failure(MapperCall::kRegisterFilter); hr != S_OK) return hr;
    // The 2 here is mapperVersion, the interface used, and not the description's dwVersion, which
    // may be 1 or 2.
    MappedFilter filter{clsid, CategoryOrDefault(category), name, description->dwMerit, 2, {}};
    // dwVersion decides which member of the union is valid; reading the other would treat one pin
    // structure as the other.
    if (description->dwVersion == 1) {
      for (ULONG p = 0; p < description->cPins; ++p) {
        filter.pins.push_back(PinOf(description->rgPins[p]));
      }
    } else {
      for (ULONG p = 0; p < description->cPins2; ++p) {
        filter.pins.push_back(PinOf(description->rgPins2[p]));
      }
    }
    // Stored only once all its pins are converted, so an earlier registration is replaced in one
    // step.
    state.Put(std::move(filter));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE EnumMatchingFilters(IEnumMoniker**, DWORD, BOOL, DWORD, BOOL, DWORD,
                                                const GUID*, const REGPINMEDIUM*, const CLSID*,
                                                BOOL, BOOL, DWORD, const GUID*, const REGPINMEDIUM*,
                                                const CLSID*) override {
    return E_NOTIMPL;
  }
};

class FilterMapper1 final : public Counted<IFilterMapper> {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    return Answer(riid, IID_IFilterMapper, ppv);
  }
  // Records the filter with no pins. Callers then add them with RegisterPin, and types with
  // RegisterPinType; registering the filter again discards both.
  HRESULT STDMETHODCALLTYPE RegisterFilter(CLSID clsid, LPCWSTR name, DWORD merit) override {
    if (name == nullptr) return E_POINTER;
    MapperState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (HRESULT hr = state.Failure(MapperCall::kRegisterFilter); hr != S_OK) return hr;
    state.Put(MappedFilter{clsid, CLSID_LegacyAmFilterCategory, name, merit, 1, {}});
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE RegisterFilterInstance(CLSID, LPCWSTR, CLSID*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE RegisterPin(CLSID clsid, LPCWSTR name, BOOL rendered, BOOL output,
                                        BOOL zero, BOOL many, CLSID connectsToFilter,
                                        LPCWSTR connectsToPin) override {
    if (name == nullptr) return E_POINTER;
    MapperState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (HRESULT hr = state.Failure(MapperCall::kRegisterPin); hr != S_OK) return hr;
    // Looks only in the legacy category, so a filter registered through IFilterMapper2 under
    // another category is not found.
    MappedFilter* filter = state.Find(clsid, CLSID_LegacyAmFilterCategory);
    if (filter == nullptr) return kNotFound;
    MappedPin pin{name, rendered, output, zero, many, connectsToFilter, Text(connectsToPin), {}};
    // Pin names are unique among pins added here: a repeated name replaces the old pin and drops
    // the types it had collected.
    for (MappedPin& old : filter->pins) {
      if (old.name == pin.name) {
        old = std::move(pin);
        return S_OK;
      }
    }
    filter->pins.push_back(std::move(pin));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE RegisterPinType(CLSID clsid, LPCWSTR pinName, CLSID majorType,
                                            CLSID subType) override {
    if (pinName == nullptr) return E_POINTER;
    MapperState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (HRESULT hr = state.Failure(MapperCall::kRegisterPinType); hr != S_OK) return hr;
    MappedFilter* filter = state.Find(clsid, CLSID_LegacyAmFilterCategory);
    if (filter == nullptr) return kNotFound;
    for (MappedPin& pin : filter->pins) {
      if (pin.name == pinName) {
        // Types accumulate in call order, and a pair given twice is stored twice.
        pin.types.push_back({majorType, subType});
        return S_OK;
      }
    }
    return kNotFound;
  }
  HRESULT STDMETHODCALLTYPE UnregisterFilter(CLSID clsid) override {
    MapperState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (HRESULT hr = state.Failure(MapperCall::kUnregisterFilter); hr != S_OK) return hr;
    return state.Remove(clsid, CLSID_LegacyAmFilterCategory);
  }
  HRESULT STDMETHODCALLTYPE UnregisterFilterInstance(CLSID) override { return E_NOTIMPL; }
  // MapperCall has no value for this method, so FailMapperCall cannot affect it. The pin's types
  // go with it.
  HRESULT STDMETHODCALLTYPE UnregisterPin(CLSID clsid, LPCWSTR name) override {
    if (name == nullptr) return E_POINTER;
    MapperState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    MappedFilter* filter = state.Find(clsid, CLSID_LegacyAmFilterCategory);
    if (filter == nullptr) return kNotFound;
    for (auto it = filter->pins.begin(); it != filter->pins.end(); ++it) {
      if (it->name == name) {
        filter->pins.erase(it);
        return S_OK;
      }
    }
    return kNotFound;
  }
  HRESULT STDMETHODCALLTYPE EnumMatchingFilters(IEnumRegFilters**, DWORD, BOOL, CLSID, CLSID, BOOL,
                                                BOOL, CLSID, CLSID) override {
    return E_NOTIMPL;
  }
};

template <typename Mapper>
class MapperFactory final : public Counted<IClassFactory> {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    return Answer(riid, IID_IClassFactory, ppv);
  }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    // The new mapper starts with one reference and a successful QueryInterface makes it two, so
    // Release leaves the caller's one. If the interface is refused, Release reaches zero and
    // deletes the mapper.
    auto* mapper = new Mapper;
    const HRESULT hr = mapper->QueryInterface(riid, ppv);
    mapper->Release();
    return hr;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

}  // namespace

// `ppv` must not be null, as it is cleared before anything else. REGDB_E_CLASSNOTREG covers both
// an unknown class and a mapper that was made unavailable.
HRESULT GetSystemClassObject(REFCLSID rclsid, REFIID riid, void** ppv) {
  *ppv = nullptr;
  IClassFactory* factory = nullptr;
  {
    // Availability is checked only here, so a factory or mapper already handed out keeps working
    // after its version is taken away.
    MapperState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (rclsid == CLSID_FilterMapper2 && state.available[2]) {
      factory = new MapperFactory<FilterMapper2>;
    } else if (rclsid == CLSID_FilterMapper && state.available[1]) {
      factory = new MapperFactory<FilterMapper1>;
    }
  }
  if (factory == nullptr) return REGDB_E_CLASSNOTREG;
  const HRESULT hr = factory->QueryInterface(riid, ppv);
  factory->Release();
  return hr;
}

std::vector<MappedFilter> MappedFilters() {
  MapperState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  // Returns a copy made under the lock, so later registrations do not alter what the caller holds.
  return state.filters;
}

void SetFilterMapperAvailable(int version, bool available) {
  // Other versions are ignored, which also keeps the array index within 1 and 2.
  if (version != 1 && version != 2) return;
  MapperState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.available[static_cast<std::size_t>(version)] = available;
}

void FailMapperCall(MapperCall call, HRESULT hr) {
  MapperState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  if (hr == S_OK) {
    state.failures.erase(call);
  } else {
    state.failures[call] = hr;
  }
}

// Mapper objects that callers still hold stay valid and go on working with the emptied record.
void ResetFilterMappers() {
  MapperState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.filters.clear();
  state.available = {true, true, true};
  state.failures.clear();
}

}  // namespace quillfen::standin
