// Fields of the little-endian file formats the tests read back (RIFF/WAVE headers).
#ifndef QUILLFEN_TESTS_SUPPORT_LITTLE_ENDIAN_H_
#define QUILLFEN_TESTS_SUPPORT_LITTLE_ENDIAN_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace quillfen {

namespace qf_test {

// The unsigned 32-bit value stored at byte `at`; a read past the end throws out_of_range, so a
// short file fails the test instead of reading beyond the string.
inline std::uint32_t Le32(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) {
    value = (value << 8) | static_cast<std::uint8_t>(bytes.at(at + static_cast<std::size_t>(i)));
  }
  return value;
}

}  // namespace qf_test

}  // namespace quillfen

#endif  // QUILLFEN_TESTS_SUPPORT_LITTLE_ENDIAN_H_
