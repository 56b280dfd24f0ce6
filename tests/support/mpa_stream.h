// Reads a ".mpa" stream back as Layer II frames and checks each against the format the
// capture promises: 44.1 kHz, stereo, no CRC, original set, one bit rate throughout, frames of
// whole slots (one more when padded) back to back from the first byte to the last.
#ifndef QUILLFEN_TESTS_SUPPORT_MPA_STREAM_H_
#define QUILLFEN_TESTS_SUPPORT_MPA_STREAM_H_

#include <cstddef>
#include <string>
#include <vector>

namespace quillfen {

namespace qf_test {

// Layer II bit rate of each bit-rate index, in kbit/s (index 0, free format, has none).
int Layer2Kbps(int bitrateIndex);

// Bytes of a frame at 44.1 kHz: 1152 samples at the given rate, 144000 x kbps / 44100 whole
// slots, plus the padding slot.
std::size_t Layer2FrameBytes(int bitrateIndex, bool padded);

struct MpaFrame {
  std::size_t offset = 0;
  std::size_t length = 0;
  int bitrateIndex = 0;
  bool padded = false;
};

struct MpaStream {
  std::vector<MpaFrame> frames;
  // Empty when every frame follows the format; else what was wrong first, with its offset.
  std::string problem;
};

// Parses `bytes` frame by frame. Besides each header and length, checks that the padded
// frames keep the byte rate on the bit rate: after k frames the number of padded ones differs
// from k times the fractional slot by less than one.
MpaStream ParseMpaStream(const std::string& bytes);

}  // namespace qf_test

}  // namespace quillfen

#endif  // QUILLFEN_TESTS_SUPPORT_MPA_STREAM_H_
