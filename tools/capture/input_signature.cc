#include "tools/capture/input_signature.h"

#include <cstring>

#include "encoder/bitrate_tables.h"

namespace quillfen {

namespace {

bool At(const std::uint8_t* head, std::size_t count, std::size_t offset, const char* text) {
  const std::size_t length = std::strlen(text);
  return count >= offset + length && std::memcmp(head + offset, text, length) == 0;
}

// The length in bytes of the MPEG audio frame (MPEG-1, 2 or 2.5, layer I, II or III) whose
// header is at `p`; 0 when the four bytes are no valid frame header.
std::size_t MpegFrameBytes(const std::uint8_t* p) {
  if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0) return 0;
  const int version = (p[1] >> 3) & 3;  // 0: 2.5, 1: reserved, 2: MPEG-2, 3: MPEG-1
  const int layer = (p[1] >> 1) & 3;    // 1: III, 2: II, 3: I
  const int bitrateIndex = p[2] >> 4;
  const int rateIndex = (p[2] >> 2) & 3;
  const int padding = (p[2] >> 1) & 1;
  if (version == 1 || layer == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3) {
    return 0;
  }
  // Bit rates in kbit/s by index (ISO/IEC 11172-3 and 13818-3): MPEG-1 Layer II's is the
  // encoder's own table; the other rows are known here only to measure such frames.
  static constexpr int kMpeg1Kbps[2][15] = {
      // layer I, layer III
      {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
      {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}};
  static constexpr int kMpeg2Kbps[2][15] = {
      // layer I, layers II and III
      {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
      {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}};
  static constexpr int kRates[3] = {44100, 48000, 32000};
  const bool mpeg1 = version == 3;
  const int rate = kRates[rateIndex] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
  const int layerIndex = 3 - layer;  // 0: I, 1: II, 2: III
  int kbps = 0;
  if (!mpeg1) {
    kbps = kMpeg2Kbps[layerIndex == 0 ? 0 : 1][bitrateIndex];
  } else if (layerIndex == 1) {
    kbps = kLayer2BitrateKbps[bitrateIndex];
  } else {
    kbps = kMpeg1Kbps[layerIndex == 0 ? 0 : 1][bitrateIndex];
  }
  const long bitsPerSecond = kbps * 1000L;
  if (layerIndex == 0) return static_cast<std::size_t>((12 * bitsPerSecond / rate + padding) * 4);
  const long samples = layerIndex == 2 && !mpeg1 ? 576 : 1152;
  return static_cast<std::size_t>(samples / 8 * bitsPerSecond / rate + padding);
}

// The length of the ADTS (AAC) frame whose header is at `p`; 0 when it is none.
std::size_t AdtsFrameBytes(const std::uint8_t* p) {
  if (p[0] != 0xFF || (p[1] & 0xF6) != 0xF0) return 0;
  if (((p[2] >> 2) & 0xF) > 12) return 0;  // sampling frequency index
  const std::size_t length = static_cast<std::size_t>((p[3] & 3) << 11 | p[4] << 3 | p[5] >> 5);
  return length >= 7 ? length : 0;
}

// The length of a frame at `p` of the kind of audio frames (MPEG or ADTS) that `frameBytes`
// tells.
using FrameLength = std::size_t (*)(const std::uint8_t*);

// True when a frame header starts at 0 and another follows right after it: two in a row do
// not happen by chance in PCM.
bool TwoFrames(const std::uint8_t* head, std::size_t count, FrameLength frameBytes) {
  if (count < 8) return false;
  const std::size_t first = frameBytes(head);
  return first != 0 && count >= first + 8 && frameBytes(head + first) != 0;
}

}  // namespace

std::size_t SignatureBytesNeeded(const std::uint8_t* head, std::size_t count) {
  if (count < 8) return kSignatureBytes;
  std::size_t first = MpegFrameBytes(head);
  if (first == 0) first = AdtsFrameBytes(head);
  if (first == 0) return kSignatureBytes;
  const std::size_t needed = first + 8;
  return needed < kMostSignatureBytes ? needed : kMostSignatureBytes;
}

InputSignature IdentifyInput(const std::uint8_t* head, std::size_t count) {
  InputSignature result;
  auto other = [&result](const char* name) {
    result.kind = InputSignature::Kind::kOther;
    result.name = name;
    return result;
  };
  if ((At(head, count, 0, "RIFF") || At(head, count, 0, "RF64") || At(head, count, 0, "BW64")) &&
      At(head, count, 8, "WAVE")) {
    result.kind = InputSignature::Kind::kWav;
    return result;
  }
  if (At(head, count, 0, "RIFF") && count >= 12) {
    return other("a RIFF file that holds no WAVE audio");
  }
  if (At(head, count, 0, "RIFX")) return other("a big-endian RIFF file (RIFX)");
  if (At(head, count, 0, "riff") && count >= 8 && head[4] == 0x2E && head[5] == 0x91 &&
      head[6] == 0xCF && head[7] == 0x11) {
    return other("a Wave64 file");
  }
  if (At(head, count, 0, "fLaC")) return other("a FLAC stream");
  if (At(head, count, 0, "OggS")) return other("an Ogg stream (Vorbis, Opus or FLAC)");
  if (At(head, count, 0, "FORM") && (At(head, count, 8, "AIFF") || At(head, count, 8, "AIFC"))) {
    return other("an AIFF file");
  }
  if (At(head, count, 0, "caff")) return other("a CAF file");
  if (At(head, count, 0, ".snd")) return other("an AU file");
  if (At(head, count, 4, "ftyp")) return other("an MP4 file (M4A, AAC or ALAC)");
  if (count >= 4 && head[0] == 0x1A && head[1] == 0x45 && head[2] == 0xDF && head[3] == 0xA3) {
    return other("a Matroska or WebM file");
  }
  if (count >= 4 && head[0] == 0x30 && head[1] == 0x26 && head[2] == 0xB2 && head[3] == 0x75) {
    return other("an ASF file (WMA)");
  }
  if (At(head, count, 0, "wvpk")) return other("a WavPack file");
  if (At(head, count, 0, "MAC ")) return other("an APE file");
  if (At(head, count, 0, "#!AMR")) return other("an AMR file");
  if (At(head, count, 0, "MThd")) return other("a MIDI file");
  // An ID3v2 tag: "ID3", a version below 0xFF, and a size of four 7-bit bytes.
  if (At(head, count, 0, "ID3") && count >= 10 && head[3] < 0xFF && head[4] < 0xFF &&
      (head[6] | head[7] | head[8] | head[9]) < 0x80) {
    return other("an MP3 file (it begins with an ID3 tag)");
  }
  if (TwoFrames(head, count, MpegFrameBytes)) return other("MPEG audio (MP1, MP2 or MP3)");
  if (TwoFrames(head, count, AdtsFrameBytes)) return other("an AAC stream (ADTS)");
  return result;
}

}  // namespace quillfen
