/*
 * Names no property pages, so the span is empty.
 */
#include "filter/property_page_class.h"

namespace quillfen {

std::span<const CLSID> FilterPropertyPages() { return {}; }

}  // namespace quillfen
