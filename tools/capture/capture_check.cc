#include "tools/capture/capture_check.h"

#include <cstdio>

namespace quillfen {

namespace {

// Layer II bit rates in kbit/s by index (0: free format, 15: not allowed).
constexpr int kBitrates[16] = {0,   32,  48,  56,  64,  80,  96,  112,
                               128, 160, 192, 224, 256, 320, 384, 0};

std::uint32_t Le32(const std::uint8_t* b) {
  return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
         static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

// The file's length by seeking to its end; -1 when it cannot be told (not a regular file).
long long LengthOf(std::FILE* file) {
  if (std::fseek(file, 0, SEEK_END) != 0) return -1;
  const long long length = std::ftell(file);
  if (std::fseek(file, 0, SEEK_SET) != 0) return -1;
  return length;
}

}  // namespace

void FrameCounter::Add(const std::uint8_t*, std::size_t pairCount) {
  // Buffers of at most 2^30 pairs keep every product below in 64 bits; the converter's count
  // does not depend on how its input is divided.
  constexpr std::uint64_t kMaxBuffer = std::uint64_t{1} << 30;
  std::uint64_t left = pairCount;
  while (left > 0) {
    const std::uint64_t n = left < kMaxBuffer ? left : kMaxBuffer;
    AddBuffer(n);
    left -= n;
  }
}

// The converter makes an output sample while its position lies inside the buffer, then adds
// kResampleStep to the phase and takes kPhaseOne off it, one pair forward each time, while it
// exceeds kPhaseOne. From phase p (0 to kPhaseOne), after n samples the phase has been reduced
// floor((p + n step - 1) / kPhaseOne) times (n >= 1): the sum stays in (0, kPhaseOne]. So a
// buffer that ends D pairs past the position gives the least n whose reductions reach D.
void FrameCounter::AddBuffer(std::uint64_t pairCount) {
  const auto count = static_cast<std::int64_t>(pairCount);
  if (position_ < count) {
    const auto ahead = static_cast<std::uint64_t>(count - position_);       // 1 to 2^30 + 1
    const std::uint64_t need = ahead * kPhaseOne + 1 - phase_;              // > 0
    const std::uint64_t made = (need + kResampleStep - 1) / kResampleStep;  // >= 1
    const std::uint64_t total = phase_ + made * std::uint64_t{kResampleStep};
    const std::uint64_t moves = (total - 1) / kPhaseOne;
    phase_ = static_cast<std::uint32_t>(total - moves * kPhaseOne);
    position_ += static_cast<std::int64_t>(moves);
    samples_ += made;
  }
  position_ -= count;
}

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
  std::FILE* file = std::fopen(path.c_str(), "rb");
  const long long length = file != nullptr ? LengthOf(file) : -1;
  report.readable = length >= 0;
  if (!report.readable) {
    if (file != nullptr) std::fclose(file);
    report.problem = "it cannot be read back";
    return report;
  }
  report.fileBytes = static_cast<std::uint64_t>(length);
  std::uint64_t at = 0;
  while (at < report.fileBytes) {
    std::uint8_t head[4];
    if (report.fileBytes - at < 4 || std::fseek(file, static_cast<long>(at), SEEK_SET) != 0 ||
        std::fread(head, 1, 4, file) != 4 || head[0] != 0xFF || (head[1] & 0xF0) != 0xF0) {
      report.problem = "no frame header at byte " + std::to_string(at);
      break;
    }
    const int index = head[2] >> 4;
    const int padding = (head[2] >> 1) & 1;
    if (kBitrates[index] == 0) {
      report.problem = "a frame header with bit-rate index " + std::to_string(index);
      break;
    }
    if (report.frames == 0) report.bitrateKbps = kBitrates[index];
    const auto frameBytes = static_cast<std::uint64_t>(144000 * kBitrates[index] / 44100 + padding);
    if (report.fileBytes - at < frameBytes) {
      report.problem = "the last frame is cut short";
      break;
    }
    at += frameBytes;
    ++report.frames;
    report.wholeBytes = at;
  }
  std::fclose(file);
  return report;
}

CaptureFileReport InspectWavFile(const std::string& path) {
  CaptureFileReport report;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  const long long length = file != nullptr ? LengthOf(file) : -1;
  report.readable = length >= 0;
  std::uint8_t header[44];
  if (report.readable) {
    report.fileBytes = static_cast<std::uint64_t>(length);
    if (report.fileBytes < 44 || std::fread(header, 1, sizeof header, file) != sizeof header) {
      report.problem = "its header is incomplete";
    }
  } else {
    report.problem = "it cannot be read back";
  }
  if (file != nullptr) std::fclose(file);
  if (!report.problem.empty()) return report;
  report.dataBytes = Le32(header + 40);
  report.frames = report.dataBytes / (kSamplesPerFrame * 4);
  if (report.dataBytes + 44 != report.fileBytes || Le32(header + 4) != report.dataBytes + 36) {
    report.problem = "its header's sizes do not match its length";
  }
  return report;
}

}  // namespace quillfen
