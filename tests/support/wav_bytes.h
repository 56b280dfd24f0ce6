// Builds RIFF/WAVE files in memory as capture inputs, in the layouts a host may meet: plain
// PCM, WAVE_FORMAT_EXTENSIBLE, extra chunks before the data, other rates, channels and widths.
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

}  // namespace qf_test

}  // namespace quillfen

#endif  // QUILLFEN_TESTS_SUPPORT_WAV_BYTES_H_
