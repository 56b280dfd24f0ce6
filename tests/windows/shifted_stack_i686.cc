// CallOnShiftedStack for 32-bit Windows: the stack pointer rounded down to 64 bytes and moved
// down by the shift, the body's one argument pushed (with padding, so that the shift is the
// distance at the call), then the call. The frame pointer keeps the way back.
#include <cstdint>

#include "tests/windows/shifted_stack.h"

extern "C" void QuillfenCallShifted(void (*body)(void*), void* context,
                                    std::uintptr_t shift) __asm__("quillfen_call_shifted");

__asm__(R"(
  .text
  .globl quillfen_call_shifted
  .def quillfen_call_shifted; .scl 2; .type 32; .endef
quillfen_call_shifted:
  pushl %ebp
  movl %esp, %ebp
  movl 8(%ebp), %eax
  movl 12(%ebp), %edx
  movl 16(%ebp), %ecx
  andl $-64, %esp
  subl %ecx, %esp
  subl $12, %esp
  pushl %edx
  call *%eax
  movl %ebp, %esp
  popl %ebp
  ret
)");

namespace quillfen {

namespace wine_test {

namespace {

constexpr std::size_t kShifts[] = {0, 4, 8, 12, 16, 20, 24, 28, 32, 36, 40, 44, 48, 52, 56, 60};

void CallBody(void* body) { (*static_cast<const std::function<void()>*>(body))(); }

}  // namespace

std::span<const std::size_t> StackShifts() { return kShifts; }

void CallOnShiftedStack(std::size_t shift, const std::function<void()>& body) {
  QuillfenCallShifted(&CallBody, const_cast<std::function<void()>*>(&body), shift);
}

}  // namespace wine_test

}  // namespace quillfen
