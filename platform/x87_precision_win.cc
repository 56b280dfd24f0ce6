// The Windows builds' scope: fnstcw and fldcw, a few cycles each, once per scope.
#include "platform/x87_precision.h"

namespace quillfen {

namespace {

// Precision control (bits 8 and 9): 11 for 64-bit significands; rounding control (bits 10
// and 11): 00 for to nearest.
constexpr std::uint16_t kPrecisionAndRounding = 0x0F00;
constexpr std::uint16_t kExtendedToNearest = 0x0300;

}  // namespace

std::uint16_t ReadX87ControlWord() {
  std::uint16_t word = 0;
  __asm__ volatile("fnstcw %0" : "=m"(word) : : "memory");
  return word;
}

void WriteX87ControlWord(std::uint16_t word) {
  __asm__ volatile("fldcw %0" : : "m"(word) : "memory");
}

X87PrecisionScope::X87PrecisionScope() : saved_(ReadX87ControlWord()) {
  const auto ours =
      static_cast<std::uint16_t>((saved_ & ~kPrecisionAndRounding) | kExtendedToNearest);
  if (ours != saved_) WriteX87ControlWord(ours);
}

X87PrecisionScope::~X87PrecisionScope() {
  if (ReadX87ControlWord() != saved_) WriteX87ControlWord(saved_);
}

}  // namespace quillfen
