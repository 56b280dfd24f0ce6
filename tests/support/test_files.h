// Files on disk as the tests see them: whole contents read and written as bytes, existence,
// and the writable path buffer that control command 1 takes (its open rewrites the extension
// in place).
#ifndef QUILLFEN_TESTS_SUPPORT_TEST_FILES_H_
#define QUILLFEN_TESTS_SUPPORT_TEST_FILES_H_

#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace quillfen {

namespace qf_test {

// Everything in the file at `path`; empty when it cannot be read.
inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

// Writes `bytes` to `path`, replacing what was there; false when it cannot.
inline bool WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

inline bool FileExists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

// `path` with its terminating 0 in a buffer the callee may write into.
inline std::vector<char> PathBuffer(const std::string& path) {
  std::vector<char> buffer(path.begin(), path.end());
  buffer.push_back('\0');
  return buffer;
}

}  // namespace qf_test

}  // namespace quillfen

#endif  // QUILLFEN_TESTS_SUPPORT_TEST_FILES_H_
