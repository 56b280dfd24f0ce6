/*
 * Answers null, so the module's template list holds the filter alone.
 */
#include "filter/module_templates.h"

namespace quillfen {

const CFactoryTemplate* PropertyPageTemplate() { return nullptr; }

}  // namespace quillfen
