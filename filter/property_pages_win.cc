/*
 * Names the single page; its array is static because the span only points to it.
 */
#include "filter/property_page_class.h"

namespace quillfen {

std::span<const CLSID> FilterPropertyPages() {
  static const CLSID pages[] = {CLSID_QuillfenPropertyPage};
  return pages;
}

}  // namespace quillfen
