// A call on a stack of a chosen alignment: the stack pointer put a given number of bytes below
// a 64-byte boundary, then `body` called, so that everything under it (the filter's streaming
// path, the encoder's kernels) runs with its frames at that distance from the alignment that
// 32- and 64-byte vectors want. One source per bitness (shifted_stack_x86_64.cc,
// shifted_stack_i686.cc), chosen by CMake.
#ifndef QUILLFEN_TESTS_WINDOWS_SHIFTED_STACK_H_
#define QUILLFEN_TESTS_WINDOWS_SHIFTED_STACK_H_

#include <cstddef>
#include <functional>
#include <span>

namespace quillfen {

namespace wine_test {

// Every shift below 64 that keeps the alignment the platform's calling convention promises:
// the multiples of 16 on x86-64, of 4 on i686. 0 comes first.
std::span<const std::size_t> StackShifts();

// Runs `body` on the calling thread with the stack pointer, at the call, `shift` bytes (one of
// StackShifts()) below a 64-byte boundary, plus what the calling convention puts there.
void CallOnShiftedStack(std::size_t shift, const std::function<void()>& body);

}  // namespace wine_test

}  // namespace quillfen

#endif  // QUILLFEN_TESTS_WINDOWS_SHIFTED_STACK_H_
