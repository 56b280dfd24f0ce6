#include "common/output_path.h"

#include <cstring>

namespace quillfen {

void RewriteExtension(char* path, const char* extension) {
  const std::size_t length = std::strlen(path);
  if (length <= 4) return;
  char* dot = path + length - 4;
  if (*dot != '.') return;
  if (std::strpbrk(dot + 1, "\\/") != nullptr) return;  // "out.d/a": the dot is a folder's
  std::memcpy(dot, extension, 4);
}

}  // namespace quillfen
