// Small helpers of the capture tests: files, PCM bytes, buffer views, a disk that fills.
#ifndef QUILLFEN_TESTS_CAPTURE_CAPTURE_TEST_SUPPORT_H_
#define QUILLFEN_TESTS_CAPTURE_CAPTURE_TEST_SUPPORT_H_

#include <signal.h>
#include <sys/resource.h>

#include <cstdint>
#include <string>
#include <vector>

#include "capture/media_buffer_view.h"
#include "tests/support/little_endian.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/signal_generators.h"
#include "tests/support/test_files.h"
#include "tests/support/wav_bytes.h"

namespace quillfen {

namespace capture_test {

using qf_test::FileExists;
using qf_test::Le32;
using qf_test::PathBuffer;
using qf_test::ReadFile;
using qf_test::ScratchDir;

using qf_test::StereoTone;

// Interleaved 16-bit stereo pairs as the wire carries them (little-endian).
inline std::vector<std::uint8_t> PairsToBytes(const std::vector<std::int16_t>& interleaved) {
  const std::string bytes = qf_test::PcmBytes(interleaved);
  return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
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

// Writes past `bytes` fail for this process, every thread of it and every file, as on a full
// disk (EFBIG), until it goes.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::signal(SIGXFSZ, SIG_IGN);
    active_ = bytes != 0 && ::getrlimit(RLIMIT_FSIZE, &previous_) == 0;
    if (!active_) return;
    rlimit limited = previous_;
    limited.rlim_cur = bytes;
    active_ = ::setrlimit(RLIMIT_FSIZE, &limited) == 0;
  }
  ~FileSizeLimit() {
    if (active_) ::setrlimit(RLIMIT_FSIZE, &previous_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit previous_{};
  bool active_ = false;
};

}  // namespace capture_test

}  // namespace quillfen

#endif  // QUILLFEN_TESTS_CAPTURE_CAPTURE_TEST_SUPPORT_H_
