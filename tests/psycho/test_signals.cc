/*
 * Synthesises the 16-bit input for the model's tests, one sample at a time. MakeSignal computes
 * each sample as a double from its index, the seed and, for the noisy signals, a Noise generator,
 * and Clip then brings it into range. The generator advances only when a sample draws from it, so
 * equal arguments give equal noise.
 */
#include "tests/psycho/test_signals.h"

#include <cmath>

#include "common/frame_geometry.h"

namespace quillfen {

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kRate = 44100.0;

// Small deterministic generator (xorshift32); uniform in [-1, 1).
struct Noise {
  // Must not be 0, a state the shifts map to itself.
  std::uint32_t state;
  double Next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    // The top 24 bits scale exactly: the largest result is 1 - 2^-23.
    return (state >> 8) * (2.0 / 16777216.0) - 1.0;
  }
};

// Limits before converting, since std::lround of a larger value need not fit 16 bits.
std::int16_t Clip(double v) {
  if (v > 32767.0) return 32767;
  if (v < -32768.0) return -32768;
  return static_cast<std::int16_t>(std::lround(v));
}

}  // namespace

std::vector<std::int16_t> MakeSignal(Signal signal, int frames, std::uint32_t seed) {
  const int n = frames * kSamplesPerFrame;
  std::vector<std::int16_t> out(static_cast<std::size_t>(n), 0);
  Noise noise{seed * 2654435761u + 12345u};
  const double phase0 = seed * 0.7;
  for (int i = 0; i < n; ++i) {
    const double t = i / kRate;
    double v = 0.0;
    switch (signal) {
      case Signal::kSilence:
        break;
      case Signal::kTone1k:
        v = 10000.0 * std::sin(kTwoPi * 1000.0 * t + phase0);
        break;
      case Signal::kChirp: {
        const double duration = n / kRate;
        const double k = (20000.0 - 20.0) / duration;
        // The phase is the integral of the frequency 20 + k * t, hence the factor 0.5; the sweep
        // reaches 20000 Hz at the end.
        v = 12000.0 * std::sin(kTwoPi * (20.0 * t + 0.5 * k * t * t) + phase0);
        break;
      }
      case Signal::kNoise:
        v = 32767.0 * noise.Next();
        break;
      case Signal::kMusic: {
        const double notes[4] = {220.0, 277.18, 329.63, 440.0};
        const double note = notes[(i / 11025) % 4];
        const double vibrato = 1.0 + 0.004 * std::sin(kTwoPi * 5.0 * t);
        // Restarts with each note, every 11025 samples (0.25 s), and falls from 1 to about 0.47.
        const double env = std::exp(-3.0 * ((i % 11025) / kRate));
        for (int h = 1; h <= 12; ++h) {
          v += (6000.0 / h) * env * std::sin(kTwoPi * note * h * vibrato * t + phase0 * h);
        }
        v += 300.0 * noise.Next();
        break;
      }
      case Signal::kSquareClipped:
        // Deliberately outside the 16-bit range so that Clip saturates both halves.
        v = (std::fmod(t * 440.0 + phase0, 1.0) < 0.5) ? 40000.0 : -40000.0;
        break;
      case Signal::kClicks:
        v = ((i + static_cast<int>(seed) * 37) % 997 == 0) ? 20000.0 : 0.0;
        break;
      case Signal::kQuietNoise:
        // The argument of floor lies in [-1, 2), so -1, 0 and 1 each take a third of the range.
        v = std::floor(noise.Next() * 1.5 + 0.5);
        break;
    }
    out[static_cast<std::size_t>(i)] = Clip(v);
  }
  return out;
}

std::vector<SignalCase> AllSignals() {
  return {
      {"Silence", Signal::kSilence}, {"Tone1k", Signal::kTone1k},
      {"Chirp", Signal::kChirp},     {"Noise", Signal::kNoise},
      {"Music", Signal::kMusic},     {"SquareClipped", Signal::kSquareClipped},
      {"Clicks", Signal::kClicks},   {"QuietNoise", Signal::kQuietNoise},
  };
}

}  // namespace quillfen
