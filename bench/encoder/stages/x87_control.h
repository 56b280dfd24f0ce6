// The x87 unit's control word, which decides the precision of every x87 instruction: 64-bit
// significands (0x37F, what a fresh x87 unit and mingw-w64's program start-up set) or 53-bit
// (0x27F, what Windows gives a new thread). The module's C runtime computes log and exp with
// x87 instructions (mingw-w64's libm), so their results depend on the control word of the
// thread that calls them; the SSE2 arithmetic of our own code does not.
#ifndef QUILLFEN_BENCH_ENCODER_STAGES_X87_CONTROL_H_
#define QUILLFEN_BENCH_ENCODER_STAGES_X87_CONTROL_H_

#include <cstdint>

namespace quillfen {

// The calling thread's control word; 0 on processors without an x87 unit.
inline std::uint16_t X87ControlWord() {
#if defined(__i386__) || defined(__x86_64__)
  std::uint16_t word = 0;
  __asm__ volatile("fnstcw %0" : "=m"(word));
  return word;
#else
  return 0;
#endif
}

// Sets the precision field (bits 8 and 9) for 53 or 64 significand bits; other fields stay.
inline void SetX87Precision(int bits) {
#if defined(__i386__) || defined(__x86_64__)
  std::uint16_t word = X87ControlWord();
  word = static_cast<std::uint16_t>((word & ~0x0300u) | (bits == 53 ? 0x0200u : 0x0300u));
  __asm__ volatile("fldcw %0" : : "m"(word));
#else
  (void)bits;
#endif
}

}  // namespace quillfen

#endif  // QUILLFEN_BENCH_ENCODER_STAGES_X87_CONTROL_H_
