// The classes of the module QUILLFEN.ax: the "DVD Quillfen" filter, with its registration
// record for the filter mapper, and on Windows its property page.
#ifndef QUILLFEN_FILTER_MODULE_TEMPLATES_H_
#define QUILLFEN_FILTER_MODULE_TEMPLATES_H_

#include <span>

#include "dshow/class_factory.h"
#include "dshow/setup_data.h"

namespace quillfen {

// The factory template list: "DVD Quillfen", CLSID_QuillfenFilter, created by
// CMpaCaptureFilter::CreateInstance, no routine at load, ModuleFilterSetup() as its record;
// then, where the build has one, PropertyPageTemplate().
std::span<const CFactoryTemplate> ModuleTemplates();

// The property page's entry (filter/property_page_class.h): on Windows "Quillfen Capture",
// CLSID_QuillfenPropertyPage, created by CQuillfenPropertyPage::CreateInstance, no record for
// the mapper; none on the stand-in, which has no windows. One source per build
// (page_template_win.cc, page_template_posix.cc).
const CFactoryTemplate* PropertyPageTemplate();

// The filter's record: CLSID_QuillfenFilter, "DVD Quillfen", merit MERIT_DO_NOT_USE (the graph
// builder never inserts it by itself; a host adds it explicitly), pins "Input" (connects to
// "Output") and "Output" (connects to "Input"), neither rendered, zero nor many, each with one
// media type of major type and subtype GUID_NULL (any type; connections decide the type).
const AMOVIESETUP_FILTER& ModuleFilterSetup();

}  // namespace quillfen

#endif  // QUILLFEN_FILTER_MODULE_TEMPLATES_H_
