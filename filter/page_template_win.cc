/*
 * Builds one constant entry for the property page on first call and hands out its address, which
 * callers never free.
 */
#include "filter/module_templates.h"
#include "filter/property_page_class.h"
#include "filter/property_page_win.h"

namespace quillfen {

const CFactoryTemplate* PropertyPageTemplate() {
  static const CFactoryTemplate page{L"Quillfen Capture", &CLSID_QuillfenPropertyPage,
                                     CQuillfenPropertyPage::CreateInstance, nullptr, nullptr};
  return &page;
}

}  // namespace quillfen
