#include "tools/capture/stream_fill.h"

#include <cerrno>

namespace quillfen {

void UseInputBuffer(std::FILE* stream, char* storage) {
  // The buffer is the caller's: some C libraries take the size only with a buffer of its size.
  std::setvbuf(stream, storage, _IOFBF, kInputBufferBytes);
}

StreamFill FillFromStream(std::FILE* stream, std::uint8_t* out, std::size_t count,
                          const volatile std::sig_atomic_t* interrupted) {
  StreamFill result;
  while (result.filled < count) {
    errno = 0;
    const std::size_t got = std::fread(out + result.filled, 1, count - result.filled, stream);
    result.filled += got;
    if (interrupted != nullptr && *interrupted != 0) {
      result.ended = true;
      break;
    }
    if (got == 0) {
      if (std::ferror(stream)) {
        result.failed = true;
        result.errorCode = errno;
      }
      result.ended = true;
      break;
    }
  }
  return result;
}

}  // namespace quillfen
