/*
 * ParseMpaStream walks the stream frame by frame from byte 0: it checks the four header bytes,
 * works out the frame's length from them and jumps to the next header. It stops at the first
 * problem, keeping the frames accepted so far. Empty input gives no frames and no problem.
 */
#include "tests/support/mpa_stream.h"

#include <cstdint>
#include <cstdio>

namespace quillfen {

namespace qf_test {
namespace {

// ISO/IEC 11172-3, 2.4.2.3, bitrate_index for Layer II.
constexpr int kLayer2Kbps[16] = {0,   32,  48,  56,  64,  80,  96,  112,
                                 128, 160, 192, 224, 256, 320, 384, 0};

// Slots of 1152 samples at 44.1 kHz, as a fraction of 44100: 1152 / 8 x 1000 x kbps.
std::int64_t SlotNumerator(int bitrateIndex) { return 144000LL * Layer2Kbps(bitrateIndex); }

std::string At(std::size_t offset, const char* what) {
  char text[160];
  std::snprintf(text, sizeof text, "at byte %zu: %s", offset, what);
  return text;
}

}  // namespace

int Layer2Kbps(int bitrateIndex) {
  return bitrateIndex >= 0 && bitrateIndex < 16 ? kLayer2Kbps[bitrateIndex] : 0;
}

// The division rounds down and padding adds one byte. Index 11 (224 kbps) gives 32256000 / 44100 =
// 731.43, so 731 bytes, or 732 padded.
std::size_t Layer2FrameBytes(int bitrateIndex, bool padded) {
  return static_cast<std::size_t>(SlotNumerator(bitrateIndex) / 44100) + (padded ? 1 : 0);
}

MpaStream ParseMpaStream(const std::string& bytes) {
  MpaStream stream;
  std::size_t at = 0;
  std::int64_t paddedSoFar = 0;
  while (at < bytes.size()) {
    if (bytes.size() - at < 4) {
      stream.problem = At(at, "trailing bytes shorter than a header");
      return stream;
    }
    const auto b0 = static_cast<std::uint8_t>(bytes[at]);
    const auto b1 = static_cast<std::uint8_t>(bytes[at + 1]);
    const auto b2 = static_cast<std::uint8_t>(bytes[at + 2]);
    const auto b3 = static_cast<std::uint8_t>(bytes[at + 3]);
    // FF FD: sync, MPEG-1, Layer II, no CRC. 04: stereo, no extension, not copyrighted,
    // original, no emphasis.
    if (b0 != 0xFF || b1 != 0xFD) {
      stream.problem = At(at, "not a Layer II header without CRC");
      return stream;
    }
    if (b3 != 0x04) {
      stream.problem = At(at, "mode, copyright, original or emphasis bits differ");
      return stream;
    }
    // For example, 0xB2 holds index 11 in its high four bits, and its 0x02 bit marks the frame as
    // padded.
    const int index = b2 >> 4;
    if ((b2 & 0x0C) != 0) {
      stream.problem = At(at, "sampling frequency is not 44.1 kHz");
      return stream;
    }
    if ((b2 & 0x01) != 0) {
      stream.problem = At(at, "private bit set");
      return stream;
    }
    // Indexes 0 and 15 have a rate of 0 in the table, so their length would be 0 and the walk
    // would never advance.
    if (index < 1 || index > 14) {
      stream.problem = At(at, "bit-rate index outside 1 to 14");
      return stream;
    }
    if (!stream.frames.empty() && stream.frames.front().bitrateIndex != index) {
      stream.problem = At(at, "bit rate changes within the stream");
      return stream;
    }
    MpaFrame frame;
    frame.offset = at;
    frame.bitrateIndex = index;
    frame.padded = (b2 & 0x02) != 0;
    frame.length = Layer2FrameBytes(index, frame.padded);
    // This also keeps `at` within the input, so the unsigned subtractions can't wrap.
    if (bytes.size() - at < frame.length) {
      stream.problem = At(at, "last frame is cut short");
      return stream;
    }
    stream.frames.push_back(frame);
    at += frame.length;

    paddedSoFar += frame.padded ? 1 : 0;
    const std::int64_t k = static_cast<std::int64_t>(stream.frames.size());
    // Each frame owes the fraction its length lost to rounding; the product relies on all frames
    // sharing one index. At index 11 that is 18900 / 44100, so seven frames owe exactly three
    // padding bytes. Two unpadded frames at the start give a drift of -37800, which passes; a
    // third gives -56700, a whole byte behind, and fails.
    const std::int64_t fractionTimesK = k * (SlotNumerator(index) % 44100);  // over 44100
    const std::int64_t drift = paddedSoFar * 44100 - fractionTimesK;
    if (drift <= -44100 || drift >= 44100) {
      stream.problem = At(frame.offset, "padding drifts off the bit rate");
      return stream;
    }
  }
  return stream;
}

}  // namespace qf_test

}  // namespace quillfen
