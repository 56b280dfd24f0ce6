// RIFF/WAVE files as the tests know them, written here from the file format itself rather
// than from the product's writer: built in memory as capture inputs, in the layouts a host
// may meet (plain PCM, WAVE_FORMAT_EXTENSIBLE, extra chunks before the data, other rates,
// channels and widths), and a capture's WAV file read back by its header.
#ifndef QUILLFEN_TESTS_SUPPORT_WAV_BYTES_H_
#define QUILLFEN_TESTS_SUPPORT_WAV_BYTES_H_

#include <cstdint>
#include <string>
#include <vector>

namespace quillfen {

namespace qf_test {

struct WavLayout {
  std::uint32_t sampleRate = 48000;
  std::uint16_t channels = 2;
  std::uint16_t bitsPerSample = 16;
  std::uint16_t formatTag = 1;  // 1 PCM, 3 IEEE float, 0xFFFE extensible
  // With formatTag 0xFFFE: the subformat's leading tag (1 is PCM).
  std::uint16_t extensibleSubformat = 1;
  bool listChunkBeforeData = false;  // an odd-sized "LIST" chunk between fmt and data
  bool formatAfterData = false;      // the "fmt " chunk follows the "data" chunk
  // The size written in the data chunk's header when not 0 (a cut-short file claims more
  // than it holds; 0xFFFFFFFF is what a writer leaves that never came back to fill it in).
  std::uint32_t declaredDataBytes = 0;
};

// A whole file: header, format chunk, optional extra chunk, data chunk holding `samples`
// (interleaved, 16-bit values written in `bitsPerSample` / 8 bytes each, little-endian; for 8
// bits the high byte offset to unsigned).
std::string WavFileBytes(const std::vector<std::int16_t>& samples, const WavLayout& layout = {});

// Interleaved 16-bit samples as little-endian bytes.
std::string PcmBytes(const std::vector<std::int16_t>& samples);

// A capture's WAV file read back: a 44-byte header of "RIFF", its size, "WAVE", a 16-byte
// "fmt " chunk of 16-bit stereo PCM, then "data" and its size, followed by the samples.
struct WavCaptureView {
  // The first thing wrong, empty when nothing is: the header's layout or format, a RIFF size
  // other than the data size + 36, a data size of part of a pair or beyond the file's end.
  std::string problem;
  std::uint32_t sampleRate = 0;
  std::uint32_t declaredBytes = 0;  // the data size the header gives
  std::size_t sampleBytes = 0;      // the bytes that follow the header
};
WavCaptureView ReadWavCapture(const std::string& file);

}  // namespace qf_test

}  // namespace quillfen

#endif  // QUILLFEN_TESTS_SUPPORT_WAV_BYTES_H_
