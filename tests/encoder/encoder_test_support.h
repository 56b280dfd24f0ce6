// Helpers shared by the encoder tests: scratch files, a log that can be read back, what the
// writer and the encoder hand on, a bit reader for those streams, and generated frames.
#ifndef QUILLFEN_TESTS_ENCODER_ENCODER_TEST_SUPPORT_H_
#define QUILLFEN_TESTS_ENCODER_ENCODER_TEST_SUPPORT_H_

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "common/diagnostic_log.h"
#include "encoder/internal/bitstream_writer.h"
#include "encoder/internal/frame_config.h"
#include "encoder/mpa_encoder.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/test_files.h"

namespace quillfen {

namespace encoder_test {

using qf_test::FileExists;
using qf_test::ReadFile;
using qf_test::ScratchDir;

// A DiagnosticLog writing to a file of a scratch directory; Text() closes the log and returns
// everything written to it.
class LogCapture {
 public:
  LogCapture() : path_(dir_.File("log.txt")) { log.Attach(std::fopen(path_.c_str(), "w")); }
  std::string Text() {
    log.Close();
    return ReadFile(path_);
  }
  DiagnosticLog log;

 private:
  ScratchDir dir_;
  std::string path_;
};

// The bytes a BitstreamWriter hands on, in order.
struct WrittenBytes final : BitstreamOutput {
  void TakeBytes(const std::uint8_t* bytes, std::size_t count) override {
    stream.append(reinterpret_cast<const char*>(bytes), count);
    ++calls;
  }
  std::string stream;
  int calls = 0;
};

// The frames an MpaEncoder hands on: the stream, and each frame's length.
struct EncodedStream final : MpaFrameOutput {
  void TakeFrameBytes(const std::uint8_t* bytes, std::size_t count) override {
    stream.append(reinterpret_cast<const char*>(bytes), count);
    frameLengths.push_back(count);
  }
  std::string stream;
  std::vector<std::size_t> frameLengths;
};

// Reads a byte string most significant bit first.
class BitReader {
 public:
  explicit BitReader(const std::string& bytes, std::size_t startByte = 0)
      : bytes_(bytes), bit_(startByte * 8) {}
  std::uint32_t Read(int count) {
    std::uint32_t v = 0;
    for (int n = 0; n < count; ++n, ++bit_) {
      const auto byte = static_cast<std::uint8_t>(bytes_.at(bit_ / 8));
      v = (v << 1) | ((byte >> (7 - bit_ % 8)) & 1u);
    }
    return v;
  }
  std::size_t position() const { return bit_; }

 private:
  const std::string& bytes_;
  std::size_t bit_;
};

// The bytes a writer holds in its buffer, in stream order, the byte being filled included.
// Only meaningful while nothing has been flushed.
inline std::string BufferedBytes(const BitstreamWriter& writer) {
  std::string bytes;
  for (int i = writer.bufferSize - 1; i >= writer.byteIndex; --i) {
    bytes.push_back(static_cast<char>(writer.data[i]));
  }
  return bytes;
}

// A buffer large enough that no test section reaches a flush.
constexpr std::int32_t kLargeBuffer = 1 << 16;

using StereoFrame = std::int16_t[kChannels][kSamplesPerFrame];

// Frame `n` of a steady stereo signal: tones of `leftHz` and `rightHz` at 44.1 kHz of the given
// amplitude, with a deterministic hiss so that every subband carries something.
inline void FillToneFrame(StereoFrame& frame, int n, double leftHz = 1000.0,
                          double rightHz = 2500.0, double amplitude = 12000.0) {
  std::uint32_t noise = 777u + static_cast<std::uint32_t>(n);
  for (int i = 0; i < kSamplesPerFrame; ++i) {
    const double t = static_cast<double>(n * kSamplesPerFrame + i) / 44100.0;
    for (int ch = 0; ch < kChannels; ++ch) {
      noise = noise * 1664525u + 1013904223u;
      const double hiss = (static_cast<double>(noise >> 8) / 16777216.0 - 0.5) * 400.0;
      const double hz = ch == 0 ? leftHz : rightHz;
      frame[ch][i] =
          static_cast<std::int16_t>(std::lround(amplitude * std::sin(2 * M_PI * hz * t) + hiss));
    }
  }
}

}  // namespace encoder_test

}  // namespace quillfen

#endif  // QUILLFEN_TESTS_ENCODER_ENCODER_TEST_SUPPORT_H_
