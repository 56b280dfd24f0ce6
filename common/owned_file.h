// OwnedFile: a C runtime stream held by the one object that closes it.
#ifndef QUILLFEN_COMMON_OWNED_FILE_H_
#define QUILLFEN_COMMON_OWNED_FILE_H_

#include <cstdio>
#include <memory>

namespace quillfen {

struct OwnedFileCloser {
  void operator()(std::FILE* stream) const { std::fclose(stream); }
};

// Closed when it goes or is reset, and the close's result is then lost; a writer that must know
// whether its last bytes reached the file closes with CloseOwnedFile instead.
using OwnedFile = std::unique_ptr<std::FILE, OwnedFileCloser>;

// Closes the stream `file` holds (it then holds none) and returns fclose's result: 0, or EOF
// when buffered bytes could not be written or the close failed. 0 when it holds none.
inline int CloseOwnedFile(OwnedFile& file) {
  std::FILE* stream = file.release();
  return stream == nullptr ? 0 : std::fclose(stream);
}

}  // namespace quillfen

#endif  // QUILLFEN_COMMON_OWNED_FILE_H_
