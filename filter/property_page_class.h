// The filter's property page: its class, and which pages the filter names through
// ISpecifyPropertyPages in this build.
#ifndef QUILLFEN_FILTER_PROPERTY_PAGE_CLASS_H_
#define QUILLFEN_FILTER_PROPERTY_PAGE_CLASS_H_

#include <span>

#include "platform/platform.h"

// {AB3601AB-BC63-4886-9FA2-F83C823B0138}: the page "Quillfen Capture", which the module QUILLFEN.ax
// serves and registers beside the filter.
inline constexpr CLSID CLSID_QuillfenPropertyPage{
    0xAB3601AB, 0xBC63, 0x4886, {0x9F, 0xA2, 0xF8, 0x3C, 0x82, 0x3B, 0x01, 0x38}};

namespace quillfen {

// On Windows the one page above; on the stand-in none (it has no windows to show one in), and
// the filter then answers no ISpecifyPropertyPages.
std::span<const CLSID> FilterPropertyPages();

}  // namespace quillfen

#endif  // QUILLFEN_FILTER_PROPERTY_PAGE_CLASS_H_
