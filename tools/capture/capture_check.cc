#include "tools/capture/capture_check.h"

#include <cstdio>
#include <vector>

namespace quillfen {

namespace {

// Layer II bit rates in kbit/s by index (0: free format, 15: not allowed).
constexpr int kBitrates[16] = {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0};

std::vector<std::uint8_t> ReadAll(const std::string& path, bool& ok) {
  std::vector<std::uint8_t> bytes;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  ok = file != nullptr;
  if (!ok) return bytes;
  std::uint8_t chunk[65536];
  std::size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
  if (std::ferror(file)) ok = false;
  std::fclose(file);
  return bytes;
}

std::uint32_t Le32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
         static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

}  // namespace

FrameCounter::FrameCounter() { ResetFrameAssembly(assembly_); }

void FrameCounter::Add(const std::uint8_t* pairs, std::size_t pairCount) {
  ConvertPairs(assembly_, pairs, static_cast<std::int32_t>(pairCount), *this);
}

void FrameCounter::TakeFrame(const std::int16_t (&)[2][kFrameSamples]) { ++frames_; }

std::uint64_t PairsForOneFrame() {
  FrameCounter counter;
  const std::uint8_t silence[4] = {0, 0, 0, 0};
  std::uint64_t pairs = 0;
  while (counter.frames() == 0) {
    counter.Add(silence, 1);
    ++pairs;
  }
  return pairs;
}

CaptureFileReport InspectMpaFile(const std::string& path) {
  CaptureFileReport report;
  bool ok = false;
  const std::vector<std::uint8_t> bytes = ReadAll(path, ok);
  report.readable = ok;
  report.fileBytes = bytes.size();
  if (!ok) {
    report.problem = "it cannot be read back";
    return report;
  }
  std::size_t at = 0;
  while (at < bytes.size()) {
    if (bytes.size() - at < 4 || bytes[at] != 0xFF || (bytes[at + 1] & 0xF0) != 0xF0) {
      report.problem = "no frame header at byte " + std::to_string(at);
      return report;
    }
    const int index = bytes[at + 2] >> 4;
    const int padding = (bytes[at + 2] >> 1) & 1;
    if (kBitrates[index] == 0) {
      report.problem = "a frame header with bit-rate index " + std::to_string(index);
      return report;
    }
    if (report.frames == 0) report.bitrateKbps = kBitrates[index];
    const std::size_t length =
        static_cast<std::size_t>(144000 * kBitrates[index] / 44100 + padding);
    if (bytes.size() - at < length) {
      report.problem = "the last frame is cut short";
      return report;
    }
    at += length;
    ++report.frames;
    report.wholeBytes = at;
  }
  return report;
}

CaptureFileReport InspectWavFile(const std::string& path) {
  CaptureFileReport report;
  bool ok = false;
  const std::vector<std::uint8_t> bytes = ReadAll(path, ok);
  report.readable = ok;
  report.fileBytes = bytes.size();
  if (!ok) {
    report.problem = "it cannot be read back";
    return report;
  }
  if (bytes.size() < 44) {
    report.problem = "its header is incomplete";
    return report;
  }
  report.dataBytes = Le32(bytes, 40);
  report.frames = report.dataBytes / (kFrameSamples * 4);
  if (report.dataBytes + 44 != bytes.size() || Le32(bytes, 4) != report.dataBytes + 36) {
    report.problem = "its header's sizes do not match its length";
  }
  return report;
}

}  // namespace quillfen
