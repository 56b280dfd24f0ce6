// CallOnShiftedStack for x86-64 Windows: the stack pointer rounded down to 64 bytes, moved down
// by the shift and by the 32 bytes of home space the calling convention reserves, then the
// call. The frame pointer keeps the way back, and the unwind directives describe the frame by
// it, so that the system can walk through this frame.
#include <cstdint>

#include "tests/windows/shifted_stack.h"

extern "C" void QuillfenCallShifted(void (*body)(void*), void* context,
                                    std::uintptr_t shift) __asm__("quillfen_call_shifted");

__asm__(R"(
  .text
  .globl quillfen_call_shifted
  .def quillfen_call_shifted; .scl 2; .type 32; .endef
  .seh_proc quillfen_call_shifted
quillfen_call_shifted:
  pushq %rbp
  .seh_pushreg %rbp
  movq %rsp, %rbp
  .seh_setframe %rbp, 0
  .seh_endprologue
  andq $-64, %rsp
  subq %r8, %rsp
  subq $32, %rsp
  movq %rcx, %rax
  movq %rdx, %rcx
  callq *%rax
  movq %rbp, %rsp
  popq %rbp
  retq
  .seh_endproc
)");

namespace quillfen {

namespace wine_test {

namespace {

constexpr std::size_t kShifts[] = {0, 16, 32, 48};

void CallBody(void* body) { (*static_cast<const std::function<void()>*>(body))(); }

}  // namespace

std::span<const std::size_t> StackShifts() { return kShifts; }

void CallOnShiftedStack(std::size_t shift, const std::function<void()>& body) {
  QuillfenCallShifted(&CallBody, const_cast<std::function<void()>*>(&body), shift);
}

}  // namespace wine_test

}  // namespace quillfen
