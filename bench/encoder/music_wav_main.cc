// Writes a music-like 48 kHz 16-bit stereo WAV file for the whole-program benchmarks: a
// generated signal (no recording is needed or committed) that cycles through sections of
// eight seconds: struck chords, a sweep over the audio band, noise bursts, and steady tones,
// each over a bass line and a little hiss, so that every subband and the model's tonal and
// noisy cases all get their share.
//
//   music_wav OUTPUT.wav [SECONDS]      (default 300 s)
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "capture/wav_header.h"

namespace {

constexpr int kRate = 48000;
constexpr double kTwoPi = 6.283185307179586;
constexpr int kSectionSeconds = 8;

// A struck note: eight harmonics under an envelope that decays from each strike.
double Note(double hz, double t, double sinceStrike) {
  const double envelope = std::exp(-3.0 * sinceStrike);
  double v = 0.0;
  for (int h = 1; h <= 8; ++h) v += std::sin(kTwoPi * hz * h * t) / (h * 1.5);
  return envelope * v;
}

constexpr double kChords[4][4] = {
    {261.63, 329.63, 392.00, 523.25},  // C
    {220.00, 261.63, 329.63, 440.00},  // A minor
    {174.61, 220.00, 261.63, 349.23},  // F
    {196.00, 246.94, 293.66, 392.00},  // G
};

struct Noise {
  std::uint32_t state = 2463534242u;
  double Next() {
    state = state * 1664525u + 1013904223u;
    return static_cast<double>(state >> 8) / 16777216.0 * 2.0 - 1.0;
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: %s OUTPUT.wav [SECONDS]\n", argv[0]);
    return 2;
  }
  const long seconds = argc == 3 ? std::strtol(argv[2], nullptr, 10) : 300;
  if (seconds < 1 || seconds > 3600) {
    std::fprintf(stderr, "SECONDS must be 1 to 3600\n");
    return 2;
  }
  std::FILE* f = std::fopen(argv[1], "wb");
  if (f == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  const auto frames = static_cast<std::uint32_t>(seconds * kRate);
  // The header the capture's own WAV files carry.
  std::uint8_t header[quillfen::kWavHeaderBytes];
  quillfen::BuildWavHeader(header, kRate, frames * quillfen::kWavPairBytes);
  std::fwrite(header, 1, sizeof header, f);

  Noise noise;
  double lowLeft = 0.0;
  double lowRight = 0.0;
  double sweepPhase = 0.0;
  std::vector<unsigned char> block;
  block.reserve(4 * kRate);
  for (std::uint32_t n = 0; n < frames; ++n) {
    const double t = static_cast<double>(n) / kRate;
    const long second = static_cast<long>(t);
    const int section = static_cast<int>((second / kSectionSeconds) % 4);
    const double inSection = t - static_cast<double>(second - second % kSectionSeconds);
    const double bassHz = kChords[(second / 2) % 4][0] / 4.0;
    const double base = 0.15 * Note(bassHz, t, std::fmod(t, 0.5)) + 0.004 * noise.Next();
    double left = base;
    double right = base;
    switch (section) {
      case 0: {  // struck chords, changing every two seconds
        const double* chord = kChords[(second / 2) % 4];
        const double since = std::fmod(t, 0.5);
        left += 0.12 * (Note(chord[0], t, since) + Note(chord[2], t, since));
        right += 0.12 * (Note(chord[1], t, since) + Note(chord[3], t, since));
        break;
      }
      case 1: {  // a logarithmic sweep from 40 Hz to 18 kHz, one channel behind the other
        const double hz = 40.0 * std::pow(450.0, inSection / kSectionSeconds);
        sweepPhase += kTwoPi * hz / kRate;
        left += 0.3 * std::sin(sweepPhase);
        right += 0.3 * std::sin(0.5 * sweepPhase);
        break;
      }
      case 2: {  // noise bursts, low-passed with a cutoff that moves
        const double burst = std::exp(-12.0 * std::fmod(t, 0.25));
        const double a = 0.05 + 0.9 * (0.5 + 0.5 * std::sin(kTwoPi * 0.2 * t));
        lowLeft += a * (noise.Next() - lowLeft);
        lowRight += a * (noise.Next() - lowRight);
        left += 0.35 * burst * lowLeft;
        right += 0.35 * burst * lowRight;
        break;
      }
      default:  // steady tones
        left += 0.25 * std::sin(kTwoPi * 1000.0 * t) + 0.1 * std::sin(kTwoPi * 6000.0 * t);
        right += 0.25 * std::sin(kTwoPi * 3000.0 * t) + 0.1 * std::sin(kTwoPi * 440.0 * t);
        break;
    }
    for (double v : {left, right}) {
      const double clipped = std::fmax(-1.0, std::fmin(v, 32767.0 / 32768.0));
      const auto s = static_cast<std::int16_t>(std::lround(clipped * 32767.0));
      const auto u = static_cast<std::uint16_t>(s);
      block.push_back(static_cast<unsigned char>(u & 0xFF));
      block.push_back(static_cast<unsigned char>(u >> 8));
    }
    if (block.size() >= 4 * kRate) {
      std::fwrite(block.data(), 1, block.size(), f);
      block.clear();
    }
  }
  std::fwrite(block.data(), 1, block.size(), f);
  if (std::fclose(f) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
