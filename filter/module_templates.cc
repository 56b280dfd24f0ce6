#include "filter/module_templates.h"

#include "filter/mpa_capture_filter.h"

namespace quillfen {

namespace {

constexpr WCHAR kFilterName[] = L"DVD Quillfen";

// Any type: the format is decided when a pin connects.
constexpr AMOVIESETUP_MEDIATYPE kAnyType{&GUID_NULL, &GUID_NULL};

// The mapper's pin record takes a modifiable name; it only ever reads it.
const AMOVIESETUP_PIN kPins[] = {
    {const_cast<LPWSTR>(L"Input"), FALSE, FALSE, FALSE, FALSE, &CLSID_NULL, L"Output", 1,
     &kAnyType},
    {const_cast<LPWSTR>(L"Output"), FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, L"Input", 1, &kAnyType},
};

const AMOVIESETUP_FILTER kFilterSetup{&CLSID_QuillfenFilter, kFilterName, MERIT_DO_NOT_USE, 2,
                                      kPins};

}  // namespace

std::span<const CFactoryTemplate> ModuleTemplates() {
  // The page, where the build has one, after the filter: it is no filter, so it has no record
  // for the mapper, only its COM server keys.
  static const CFactoryTemplate* const page = PropertyPageTemplate();
  static const CFactoryTemplate templates[] = {
      {kFilterName, &CLSID_QuillfenFilter, CMpaCaptureFilter::CreateInstance, nullptr,
       &kFilterSetup},
      page != nullptr ? *page : CFactoryTemplate{},
  };
  return std::span<const CFactoryTemplate>(templates, page != nullptr ? 2 : 1);
}

const AMOVIESETUP_FILTER& ModuleFilterSetup() { return kFilterSetup; }

}  // namespace quillfen
