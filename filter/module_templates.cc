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

const CFactoryTemplate kTemplates[] = {
    {kFilterName, &CLSID_QuillfenFilter, CMpaCaptureFilter::CreateInstance, nullptr, &kFilterSetup},
};

}  // namespace

std::span<const CFactoryTemplate> ModuleTemplates() { return kTemplates; }

const AMOVIESETUP_FILTER& ModuleFilterSetup() { return kFilterSetup; }

}  // namespace quillfen
