/*
 * Makes WAV files for tests byte by byte and checks the header of a captured one. Put16 and Put32
 * write by shifts, so the bytes come out the same whatever the machine's own byte order.
 * WavFileBytes builds the sample data and the format fields as separate strings before joining
 * them, since each chunk's size stands ahead of its content and the two chunks may come in either
 * order. ReadWavCapture searches for no chunks: it reads fixed offsets, so it accepts one layout
 * alone.
 */
#include "tests/support/wav_bytes.h"

#include "tests/support/little_endian.h"

namespace quillfen {

namespace qf_test {
namespace {

// Writes the low 16 bits of `v` and drops the rest: 0x1234 becomes 34 12.
void Put16(std::string& out, std::uint32_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

void Put32(std::string& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

}  // namespace

std::string PcmBytes(const std::vector<std::int16_t>& samples) {
  std::string out;
  out.reserve(samples.size() * 2);
  for (std::int16_t s : samples) Put16(out, static_cast<std::uint16_t>(s));
  return out;
}

WavCaptureView ReadWavCapture(const std::string& file) {
  WavCaptureView view;
  // The size comes first because the reads below reach byte 43. On this return the numeric fields
  // keep their 0.
  if (file.size() < 44) {
    view.problem = "shorter than its header: " + std::to_string(file.size()) + " bytes";
    return view;
  }
  view.sampleRate = Le32(file, 24);
  view.declaredBytes = Le32(file, 40);
  view.sampleBytes = file.size() - 44;
  if (file.compare(0, 4, "RIFF") != 0 || file.compare(8, 8, "WAVEfmt ") != 0 ||
      file.compare(36, 4, "data") != 0) {
    view.problem = "not a RIFF/WAVE header with its format chunk first";
  } else if (Le32(file, 16) != 16 || Le32(file, 20) != (1u | 2u << 16) ||
             Le32(file, 28) != view.sampleRate * 4 || Le32(file, 32) != (4u | 16u << 16)) {
    // Each Le32 here takes two 16-bit fields at once: offset 20 holds tag 1 and 2 channels
    // (0x00020001), offset 32 holds 4 bytes a pair and 16 bits.
    view.problem = "not the format chunk of 16-bit stereo PCM";
  } else if (Le32(file, 4) != view.declaredBytes + 36) {
    // 36 is the 44-byte header without "RIFF" and the size field itself.
    view.problem = "RIFF size is not the data size + 36";
  } else if (view.declaredBytes % 4 != 0) {
    view.problem = "data size " + std::to_string(view.declaredBytes) + " is not whole pairs";
  } else if (view.declaredBytes > view.sampleBytes) {
    view.problem = "data size " + std::to_string(view.declaredBytes) + " is more than the " +
                   std::to_string(view.sampleBytes) + " bytes after the header";
  }
  return view;
}

std::string WavFileBytes(const std::vector<std::int16_t>& samples, const WavLayout& layout) {
  const std::uint16_t sampleBytes = layout.bitsPerSample / 8;
  std::string data;
  for (std::int16_t s : samples) {
    if (sampleBytes == 1) {
      // -32768 gives 0, 0 gives 128 and 32767 gives 255.
      data.push_back(static_cast<char>((s >> 8) + 128));
    } else {
      // At 24 bits one zero byte goes first, so 0x1234 is written 00 34 12, which is the value
      // times 256.
      for (int pad = 2; pad < sampleBytes; ++pad) data.push_back('\0');  // widen at the bottom
      Put16(data, static_cast<std::uint16_t>(s));
    }
  }

  std::string fmt;
  const std::uint16_t blockAlign = static_cast<std::uint16_t>(layout.channels * sampleBytes);
  Put16(fmt, layout.formatTag);
  Put16(fmt, layout.channels);
  Put32(fmt, layout.sampleRate);
  Put32(fmt, layout.sampleRate * blockAlign);
  Put16(fmt, blockAlign);
  Put16(fmt, layout.bitsPerSample);
  if (layout.formatTag == 0xFFFE) {
    // Counts the bytes after this field: 2 + 4 + 16. The chunk grows from 16 bytes to 40.
    Put16(fmt, 22);                    // cbSize
    Put16(fmt, layout.bitsPerSample);  // valid bits
    Put32(fmt, 3);                     // front left, front right
    // Subformat GUID {xxxxxxxx-0000-0010-8000-00AA00389B71} with the tag in front.
    Put32(fmt, layout.extensibleSubformat);
    const unsigned char tail[12] = {0x00, 0x00, 0x10, 0x00, 0x80, 0x00,
                                    0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    fmt.append(reinterpret_cast<const char*>(tail), sizeof tail);
  }

  std::string fmtChunk = "fmt ";
  Put32(fmtChunk, static_cast<std::uint32_t>(fmt.size()));
  fmtChunk += fmt;

  std::string body = "WAVE";
  if (!layout.formatAfterData) body += fmtChunk;
  if (layout.listChunkBeforeData) {
    // Odd-sized, so a pad byte follows it: a reader must skip 14 bytes, not 13.
    const std::string info = "INFOISFTqf-te";
    body += "LIST";
    Put32(body, static_cast<std::uint32_t>(info.size()));
    body += info;
    body.push_back('\0');
  }
  body += "data";
  Put32(body, layout.declaredDataBytes != 0 ? layout.declaredDataBytes
                                            : static_cast<std::uint32_t>(data.size()));
  body += data;
  // The pad byte is left out of the data chunk's size but counts in the RIFF size, which is taken
  // from `body`.
  if (data.size() % 2 != 0) body.push_back('\0');
  if (layout.formatAfterData) body += fmtChunk;

  std::string file = "RIFF";
  Put32(file, static_cast<std::uint32_t>(body.size()));
  return file + body;
}

}  // namespace qf_test

}  // namespace quillfen
