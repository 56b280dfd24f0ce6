// The native builds' scope: nothing to set. glibc's log and exp on x86-64 are SSE2 code, which
// the x87 control word does not reach, and every thread of a Linux process starts at the x87
// default, 64-bit precision (the i686 build of the benchmarks, whose glibc uses x87, included).
#include "platform/x87_precision.h"

namespace quillfen {

std::uint16_t ReadX87ControlWord() { return 0; }

void WriteX87ControlWord(std::uint16_t) {}

X87PrecisionScope::X87PrecisionScope() = default;

X87PrecisionScope::~X87PrecisionScope() = default;

}  // namespace quillfen
