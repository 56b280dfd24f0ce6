// Small helpers shared by the capture tests: files, generated PCM, buffer views.
#ifndef QUILLFEN_TESTS_CAPTURE_CAPTURE_TEST_SUPPORT_H_
#define QUILLFEN_TESTS_CAPTURE_CAPTURE_TEST_SUPPORT_H_

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "capture/media_buffer_view.h"
#include "tests/support/little_endian.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/test_files.h"

namespace quillfen {

namespace capture_test {

using qf_test::FileExists;
using qf_test::Le32;
using qf_test::PathBuffer;
using qf_test::ReadFile;
using qf_test::ScratchDir;

// Interleaved 16-bit stereo pairs as the wire carries them (little-endian).
inline std::vector<std::uint8_t> PairsToBytes(const std::vector<std::int16_t>& interleaved) {
  std::vector<std::uint8_t> bytes(interleaved.size() * 2);
  for (std::size_t i = 0; i < interleaved.size(); ++i) {
    const auto v = static_cast<std::uint16_t>(interleaved[i]);
    bytes[2 * i] = static_cast<std::uint8_t>(v);
    bytes[2 * i + 1] = static_cast<std::uint8_t>(v >> 8);
  }
  return bytes;
}

// A tone on the left, another on the right, `pairs` pairs at 48 kHz.
inline std::vector<std::int16_t> StereoTone(int pairs, double leftHz = 997.0,
                                            double rightHz = 3001.0, double amplitude = 20000.0) {
  std::vector<std::int16_t> out(2 * static_cast<std::size_t>(pairs));
  for (int i = 0; i < pairs; ++i) {
    out[2 * i] = static_cast<std::int16_t>(
        std::lround(amplitude * std::sin(2 * M_PI * leftHz * i / 48000.0)));
    out[2 * i + 1] = static_cast<std::int16_t>(
        std::lround(amplitude * std::sin(2 * M_PI * rightHz * i / 48000.0)));
  }
  return out;
}

inline PcmFormatFields Pcm48kStereo16() {
  PcmFormatFields f;
  f.wFormatTag = 1;
  f.nChannels = 2;
  f.nSamplesPerSec = 48000;
  f.nBlockAlign = 4;
  f.wBitsPerSample = 16;
  return f;
}

inline MediaBufferView View(const std::uint8_t* data, long length, REFERENCE_TIME start,
                            REFERENCE_TIME end, PcmFormatFields format = Pcm48kStereo16()) {
  MediaBufferView view;
  view.hasTimes = true;
  view.start = start;
  view.end = end;
  view.data = data;
  view.length = static_cast<LONG>(length);
  view.format = format;
  return view;
}

}  // namespace capture_test

}  // namespace quillfen

#endif  // QUILLFEN_TESTS_CAPTURE_CAPTURE_TEST_SUPPORT_H_
