// Small helpers shared by the capture tests: files, generated PCM, buffer views.
#ifndef QUILLFEN_TESTS_CAPTURE_CAPTURE_TEST_SUPPORT_H_
#define QUILLFEN_TESTS_CAPTURE_CAPTURE_TEST_SUPPORT_H_

#include <cstdint>
#include <string>
#include <vector>

#include "capture/media_buffer_view.h"
#include "tests/support/little_endian.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/stereo_tone.h"
#include "tests/support/test_files.h"

namespace quillfen {

namespace capture_test {

using qf_test::FileExists;
using qf_test::Le32;
using qf_test::PairsToBytes;
using qf_test::PathBuffer;
using qf_test::ReadFile;
using qf_test::ScratchDir;
using qf_test::StereoTone;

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
