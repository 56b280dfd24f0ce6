// The header of the WAV capture file: RIFF/WAVE with one format chunk of 16-bit stereo PCM and
// the data chunk after it, 44 bytes in all (wav_header.cc writes it).
//
// Layout (all values little-endian): "RIFF", RIFF size (data + 36), "WAVE", "fmt ", 16,
// format tag 1 (PCM), 2 channels, sample rate, byte rate (rate x 4), block align 4, 16 bits
// per sample, "data", data size; the interleaved left/right pairs follow. A file whose sizes
// are not known yet carries the placeholders 0x00FFFFFF and 0x00FFFFF7 instead.
#ifndef QUILLFEN_CAPTURE_WAV_HEADER_H_
#define QUILLFEN_CAPTURE_WAV_HEADER_H_

#include <cstdint>
#include <optional>

namespace quillfen {

constexpr int kWavHeaderBytes = 44;
// Bytes of one sample pair: the left sample, then the right, each 16-bit.
constexpr std::uint32_t kWavPairBytes = 4;
// The most sample bytes the 32-bit RIFF size field can describe (data + 36 must fit).
constexpr std::uint32_t kWavMaxDataBytes = 0xFFFFFFFFu - 36u;

// Writes the header of a file of `sampleRate` Hz whose data chunk holds `dataBytes` (at most
// kWavMaxDataBytes), or, with no value, the placeholders of a file just opened.
void BuildWavHeader(std::uint8_t (&header)[kWavHeaderBytes], std::uint32_t sampleRate,
                    std::optional<std::uint32_t> dataBytes);

}  // namespace quillfen

#endif  // QUILLFEN_CAPTURE_WAV_HEADER_H_
