// music_like_wav: writes SECONDS of a music-like 48 kHz 16-bit stereo WAV file to PATH, as the
// input that both builds of quillfen-capture capture and whose captures must agree byte for
// byte. Built and run natively, once per run, with the tests' WAV writer
// (tests/support/wav_bytes.h): the C library's sin and exp make the samples, and since both
// builds read the same file their last bits do not matter.
//
//   music_like_wav PATH SECONDS
//
// Notes of a few decaying harmonics change every 0.25 s, a bass note every second, each side
// with its own voicing, over a little noise from a fixed-seed generator.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/wav_bytes.h"

namespace {

std::int16_t Clip(double value) {
  const double scaled = std::round(value * 32767.0);
  if (scaled > 32767.0) return 32767;
  if (scaled < -32768.0) return -32768;
  return static_cast<std::int16_t>(scaled);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: music_like_wav PATH SECONDS\n");
    return 2;
  }
  const long seconds = std::strtol(argv[2], nullptr, 10);
  if (seconds <= 0 || seconds > 3600) {
    std::fprintf(stderr, "music_like_wav: SECONDS must be 1 to 3600\n");
    return 2;
  }
  constexpr double kRate = 48000.0;
  constexpr double kPi = 3.14159265358979323846;
  // A pentatonic walk: semitones above 220 Hz.
  const int steps[] = {0, 2, 4, 7, 9, 12, 14, 16, 19, 21, 24};
  const std::uint32_t pairs = static_cast<std::uint32_t>(seconds) * 48000u;

  std::vector<std::int16_t> samples;
  samples.reserve(std::size_t{pairs} * 2);

  std::uint32_t noise = 0x1234567u;
  std::uint32_t walk = 0x9E3779B9u;
  int note = 0;
  int bass = 0;
  for (std::uint32_t i = 0; i < pairs; ++i) {
    const double t = i / kRate;
    const std::uint32_t inNote = i % 12000;  // 0.25 s
    if (inNote == 0) {
      walk = walk * 1664525u + 1013904223u;
      note = steps[(walk >> 24) % 11];
      if (i % 48000 == 0) bass = steps[(walk >> 16) % 5];
    }
    const double noteT = inNote / kRate;
    const double f = 220.0 * std::pow(2.0, note / 12.0);
    const double fb = 55.0 * std::pow(2.0, bass / 12.0);
    const double decay = std::exp(-6.0 * noteT);
    double left = 0;
    double right = 0;
    for (int h = 1; h <= 5; ++h) {
      const double partial = std::sin(2 * kPi * f * h * t) * decay / h;
      left += partial * (h % 2 == 1 ? 0.30 : 0.15);
      right += partial * (h % 2 == 0 ? 0.30 : 0.15);
    }
    const double bassT = (i % 48000) / kRate;
    const double low = 0.25 * std::sin(2 * kPi * fb * t) * std::exp(-2.0 * bassT);
    noise = noise * 1103515245u + 12345u;
    const double hiss = (static_cast<double>((noise >> 8) & 0xFFFF) / 65535.0 - 0.5) * 0.01;
    samples.push_back(Clip(left + low + hiss));
    samples.push_back(Clip(right + 0.8 * low - hiss));
  }

  const std::string out = quillfen::qf_test::WavFileBytes(samples);
  std::FILE* file = std::fopen(argv[1], "wb");
  if (file == nullptr || std::fwrite(out.data(), 1, out.size(), file) != out.size() ||
      std::fclose(file) != 0) {
    std::fprintf(stderr, "music_like_wav: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
