// The WAV header: the RIFF/WAVE file format of 16-bit PCM (the "fmt " chunk's PCM form, with
// no extension bytes), for two channels.
#include "capture/wav_header.h"

#include <cstring>

namespace quillfen {

namespace {

// What a file that was never finished keeps in its two sizes.
constexpr std::uint32_t kRiffSizePlaceholder = 0x00FFFFFFu;
constexpr std::uint32_t kDataSizePlaceholder = 0x00FFFFF7u;
// The RIFF size counts what follows its own field: "WAVE", the format chunk and the data
// chunk's header, 36 bytes, then the data.
constexpr std::uint32_t kRiffBytesBeforeData = kWavHeaderBytes - 8;

void PutLe32(std::uint8_t* at, std::uint32_t value) {
  at[0] = static_cast<std::uint8_t>(value);
  at[1] = static_cast<std::uint8_t>(value >> 8);
  at[2] = static_cast<std::uint8_t>(value >> 16);
  at[3] = static_cast<std::uint8_t>(value >> 24);
}

void PutLe16(std::uint8_t* at, std::uint16_t value) {
  at[0] = static_cast<std::uint8_t>(value);
  at[1] = static_cast<std::uint8_t>(value >> 8);
}

}  // namespace

void BuildWavHeader(std::uint8_t (&header)[kWavHeaderBytes], std::uint32_t sampleRate,
                    std::optional<std::uint32_t> dataBytes) {
  std::memcpy(header + 0, "RIFF", 4);
  PutLe32(header + 4, dataBytes ? *dataBytes + kRiffBytesBeforeData : kRiffSizePlaceholder);
  std::memcpy(header + 8, "WAVE", 4);
  std::memcpy(header + 12, "fmt ", 4);
  PutLe32(header + 16, 16);  // format chunk size
  PutLe16(header + 20, 1);   // PCM
  PutLe16(header + 22, 2);   // channels
  PutLe32(header + 24, sampleRate);
  PutLe32(header + 28, sampleRate * kWavPairBytes);  // bytes per second
  PutLe16(header + 32, kWavPairBytes);               // block align
  PutLe16(header + 34, 16);                          // bits per sample
  std::memcpy(header + 36, "data", 4);
  PutLe32(header + 40, dataBytes ? *dataBytes : kDataSizePlaceholder);
}

}  // namespace quillfen
