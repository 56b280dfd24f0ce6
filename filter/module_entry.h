// The module's entry point and the handle it records at load.
#ifndef QUILLFEN_FILTER_MODULE_ENTRY_H_
#define QUILLFEN_FILTER_MODULE_ENTRY_H_

#include "platform/platform.h"

namespace quillfen {

// The module's handle as the loader gave it to DllMain; null before (and in a program that
// carries the module's code linked in, where the program's file stands for the module).
HMODULE ModuleHandle();

}  // namespace quillfen

#endif  // QUILLFEN_FILTER_MODULE_ENTRY_H_
