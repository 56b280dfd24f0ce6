// X87PrecisionScope: the work of one scope computed with the x87 unit at 64-bit precision,
// rounding to nearest, whatever the calling thread set; the caller's control word back when
// the scope ends.
//
// The C runtime of the Windows builds computes log and exp with x87 instructions, whose results
// follow the calling thread's x87 control word: a thread the system starts (CreateThread) runs
// at 53-bit precision (0x27F), one the C runtime starts at 64-bit (0x37F), and a host may set
// any other (graphics libraries have set 24-bit). The model's log and exp, and with them the
// stream, must not depend on which thread a capture program streams on, so the encoder's work
// runs inside this scope, at the precision the Windows builds are checked at. The exception
// masks stay the caller's. In the native builds log and exp are SSE2 code and the scope does
// nothing.
#ifndef QUILLFEN_PLATFORM_X87_PRECISION_H_
#define QUILLFEN_PLATFORM_X87_PRECISION_H_

#include <cstdint>

namespace quillfen {

class X87PrecisionScope {
 public:
  X87PrecisionScope();
  ~X87PrecisionScope();  // restores the control word found at construction
  X87PrecisionScope(const X87PrecisionScope&) = delete;
  X87PrecisionScope& operator=(const X87PrecisionScope&) = delete;

 private:
  std::uint16_t saved_ = 0;
};

// The calling thread's x87 control word where the scope changes it (the Windows builds); 0 in
// the native builds. For tests and diagnostics.
std::uint16_t ReadX87ControlWord();
// Sets the calling thread's x87 control word to `word` where the scope changes it; nothing in
// the native builds. For tests that stand for a host's thread.
void WriteX87ControlWord(std::uint16_t word);

}  // namespace quillfen

#endif  // QUILLFEN_PLATFORM_X87_PRECISION_H_
