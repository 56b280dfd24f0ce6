// A stereo test tone as the capture path receives it: 16-bit pairs at 48 kHz, a sine on the left
// and another on the right, interleaved (left, right), and the same as little-endian bytes.
// Header-only.
#ifndef QUILLFEN_TESTS_SUPPORT_STEREO_TONE_H_
#define QUILLFEN_TESTS_SUPPORT_STEREO_TONE_H_

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <vector>

namespace quillfen {

namespace qf_test {

// `pairs` pairs: `leftHz` on the left and `rightHz` on the right, both of peak `amplitude`
// (at most 32767), rounded to the nearest sample value.
inline std::vector<std::int16_t> StereoTone(int pairs, double leftHz = 997.0,
                                            double rightHz = 3001.0, double amplitude = 20000.0) {
  constexpr double kPi = std::numbers::pi;
  std::vector<std::int16_t> out(2 * static_cast<std::size_t>(pairs));
  for (std::size_t i = 0; i < out.size() / 2; ++i) {
    const auto n = static_cast<double>(i);
    out[2 * i] = static_cast<std::int16_t>(
        std::lround(amplitude * std::sin(2 * kPi * leftHz * n / 48000.0)));
    out[2 * i + 1] = static_cast<std::int16_t>(
        std::lround(amplitude * std::sin(2 * kPi * rightHz * n / 48000.0)));
  }
  return out;
}

// Interleaved 16-bit samples as the wire carries them: little-endian, two bytes each.
inline std::vector<std::uint8_t> PairsToBytes(const std::vector<std::int16_t>& interleaved) {
  std::vector<std::uint8_t> bytes(interleaved.size() * 2);
  for (std::size_t i = 0; i < interleaved.size(); ++i) {
    const auto v = static_cast<std::uint16_t>(interleaved[i]);
    bytes[2 * i] = static_cast<std::uint8_t>(v);
    bytes[2 * i + 1] = static_cast<std::uint8_t>(v >> 8);
  }
  return bytes;
}

// The default tone of `pairs` pairs as bytes: what a PCM source delivers.
inline std::vector<std::uint8_t> StereoToneBytes(int pairs) {
  return PairsToBytes(StereoTone(pairs));
}

}  // namespace qf_test

}  // namespace quillfen

#endif  // QUILLFEN_TESTS_SUPPORT_STEREO_TONE_H_
