// Counting PCM: 16-bit stereo where every sample pair tells its own position, so that a copy
// of any stretch of it (a buffer downstream, the data of a capture file) shows where it came
// from and whether anything in it moved.
#ifndef QUILLFEN_TESTS_WINDOWS_COUNTING_PCM_H_
#define QUILLFEN_TESTS_WINDOWS_COUNTING_PCM_H_

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace quillfen {

namespace wine_test {

// `pairs` sample pairs; pair i holds the low 16 bits of i on the left and the next 16 bits,
// mixed with a constant so that neither channel is silent, on the right.
inline std::vector<BYTE> CountingPcm(std::uint32_t pairs) {
  std::vector<BYTE> bytes;
  bytes.reserve(std::size_t{pairs} * 4);
  for (std::uint32_t i = 0; i < pairs; ++i) {
    const std::uint32_t right = (i >> 16) ^ 0x5A5Au;
    bytes.push_back(static_cast<BYTE>(i & 0xFF));
    bytes.push_back(static_cast<BYTE>((i >> 8) & 0xFF));
    bytes.push_back(static_cast<BYTE>(right & 0xFF));
    bytes.push_back(static_cast<BYTE>((right >> 8) & 0xFF));
  }
  return bytes;
}

// The pair index that the first four bytes of `stretch` hold.
inline std::uint32_t CountingPcmPosition(const std::string& stretch) {
  const auto byte = [&](std::size_t at) { return std::uint32_t{static_cast<BYTE>(stretch[at])}; };
  return (byte(0) | byte(1) << 8) | ((((byte(2) | byte(3) << 8) ^ 0x5A5Au) & 0xFFFFu) << 16);
}

}  // namespace wine_test

}  // namespace quillfen

#endif  // QUILLFEN_TESTS_WINDOWS_COUNTING_PCM_H_
