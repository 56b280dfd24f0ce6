// Class ids of system filters that hosts create and that the SDK headers of both builds do not
// all declare (on Linux the system module of tools/graph serves them).
#ifndef QUILLFEN_TOOLS_GRAPH_GRAPH_CLASSES_H_
#define QUILLFEN_TOOLS_GRAPH_GRAPH_CLASSES_H_

#include "platform/platform.h"

namespace quillfen {

// The system's null renderer: {C1F400A4-3F08-11D3-9F0B-006008039E37}.
inline constexpr CLSID kClsidNullRenderer{
    0xC1F400A4, 0x3F08, 0x11D3, {0x9F, 0x0B, 0x00, 0x60, 0x08, 0x03, 0x9E, 0x37}};

}  // namespace quillfen

#endif  // QUILLFEN_TOOLS_GRAPH_GRAPH_CLASSES_H_
