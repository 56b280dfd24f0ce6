#include "common/named_buffer.h"

#include <cstdlib>

namespace quillfen {

void* AllocateNamedBuffer(std::size_t size, const char* /*name*/) {
  // calloc never hands out a zero-size block reliably; one byte keeps "no memory" unambiguous.
  return std::calloc(size == 0 ? 1 : size, 1);
}

void ReleaseNamedBuffer(void*& holder) {
  if (holder == nullptr) return;
  std::free(holder);
  holder = nullptr;
}

}  // namespace quillfen
