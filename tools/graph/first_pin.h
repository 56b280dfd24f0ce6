// FirstPin: the pin a host connects when it chains filters that have one pin each way.
#ifndef QUILLFEN_TOOLS_GRAPH_FIRST_PIN_H_
#define QUILLFEN_TOOLS_GRAPH_FIRST_PIN_H_

#include "platform/platform.h"
#include "tools/graph/com_ref.h"

namespace quillfen {

// The first pin of `filter` in direction `direction`, with a reference; empty when none.
ComRef<IPin> FirstPin(IBaseFilter* filter, PIN_DIRECTION direction);

}  // namespace quillfen

#endif  // QUILLFEN_TOOLS_GRAPH_FIRST_PIN_H_
