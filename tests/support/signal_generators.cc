/*
 * Computes repeatable 16-bit stereo signals and splits them into channels. GenerateSignal works in
 * doubles with full scale at 1.0 and lets ToPcm scale and clamp; only the noise state and the
 * sweep phase carry over from one frame to the next. StereoTone works directly in sample units at
 * a fixed 48 kHz.
 */
#include "tests/support/signal_generators.h"

#include <cmath>
#include <numbers>

namespace quillfen {

namespace qf_test {
namespace {

std::int16_t ToPcm(double v) {
  double s = std::round(v * 32767.0);
  // Clamped before the cast, because converting an out-of-range double to an integer is undefined.
  // An input of 0.5 gives 16383.5, rounded to 16384.
  if (s > 32767.0) s = 32767.0;
  if (s < -32768.0) s = -32768.0;
  return static_cast<std::int16_t>(s);
}

// A small linear congruential generator: the same noise on every machine.
struct Noise {
  std::uint64_t state;
  double Next() {  // uniform in [-1, 1)
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    // The shift keeps the upper 53 bits, the better ones in such a generator. Dividing by 2^52
    // gives [0, 2), and subtracting 1 gives [-1, 1).
    return static_cast<double>(state >> 11) / 4503599627370496.0 - 1.0;
  }
};

}  // namespace

std::string SignalName(SignalKind kind) {
  switch (kind) {
    case SignalKind::kSilence:
      return "silence";
    case SignalKind::kTone1k:
      return "tone1k";
    case SignalKind::kTwoTones:
      return "twotones";
    case SignalKind::kWhiteNoise:
      return "noise";
    case SignalKind::kSweep:
      return "sweep";
    case SignalKind::kMusicLike:
      return "music";
  }
  return "unknown";
}

std::vector<std::int16_t> GenerateSignal(SignalKind kind, int rateHz, std::int64_t frames) {
  constexpr double kTwoPi = 2.0 * std::numbers::pi;
  std::vector<std::int16_t> out(static_cast<std::size_t>(frames) * 2);
  // Seeded afresh on each call, so equal arguments give equal samples.
  Noise noise{0x5EEDull};
  const double duration = static_cast<double>(frames) / rateHz;
  double sweepPhase = 0.0;
  for (std::int64_t n = 0; n < frames; ++n) {
    const double t = static_cast<double>(n) / rateHz;
    double l = 0.0;
    double r = 0.0;
    switch (kind) {
      case SignalKind::kSilence:
        break;
      case SignalKind::kTone1k:
        l = r = 0.5 * std::sin(kTwoPi * 1000.0 * t);
        break;
      case SignalKind::kTwoTones: {
        const double common = 0.3 * std::sin(kTwoPi * 1700.0 * t);
        l = 0.3 * std::sin(kTwoPi * 440.0 * t) + common;
        r = 0.3 * std::sin(kTwoPi * 3000.0 * t) + common;
        break;
      }
      case SignalKind::kWhiteNoise:
        l = 0.5 * noise.Next();
        r = 0.5 * noise.Next();
        break;
      case SignalKind::kSweep: {
        // The exponent runs from 0 towards 1: 20 Hz at the start, about 632 Hz halfway, just under
        // 20 kHz at the end.
        const double f = 20.0 * std::pow(1000.0, t / duration);
        // The phase is summed step by step; sin(2 pi f t) with a changing f would not sound at
        // frequency f.
        sweepPhase += kTwoPi * f / rateHz;
        l = r = 0.5 * std::sin(sweepPhase);
        break;
      }
      case SignalKind::kMusicLike: {
        static constexpr double kNotes[] = {220.0, 261.63, 329.63, 392.0, 293.66, 246.94};
        // At t = 1.6 s the note index is 6, which wraps to 220 Hz, and `local` is 0.1 s into its
        // decay.
        const auto note = static_cast<int>(t / 0.25);
        const double local = t - note * 0.25;
        const double f = kNotes[note % 6];
        const double envelope = std::exp(-6.0 * local);
        for (int h = 1; h <= 6; ++h) {
          const double a = envelope * 0.25 / h;
          l += a * std::sin(kTwoPi * f * h * t);
          // Slightly sharper and phase-shifted against the left, so the channels differ.
          r += a * std::sin(kTwoPi * f * h * 1.003 * t + 0.5 * h);
        }
        // The peaks add up to at most about 0.61 for the harmonics, 0.2 for the bass and 0.01 for
        // the noise, so ToPcm does not clip.
        l += 0.4 * std::sin(kTwoPi * 55.0 * t) * 0.5 + 0.01 * noise.Next();
        r += 0.4 * std::sin(kTwoPi * 82.41 * t) * 0.5 + 0.01 * noise.Next();
        break;
      }
    }
    const auto pair = 2 * static_cast<std::size_t>(n);
    out[pair] = ToPcm(l);
    out[pair + 1] = ToPcm(r);
  }
  return out;
}

void SplitChannels(const std::vector<std::int16_t>& interleaved, std::vector<std::int16_t>& left,
                   std::vector<std::int16_t>& right) {
  // An odd last sample is dropped. The outputs must not be the input vector, which the resizing
  // would change before it is read.
  const std::size_t frames = interleaved.size() / 2;
  left.resize(frames);
  right.resize(frames);
  for (std::size_t n = 0; n < frames; ++n) {
    left[n] = interleaved[2 * n];
    right[n] = interleaved[2 * n + 1];
  }
}

// Nothing clamps here, so `amplitude` must not exceed 32767.
std::vector<std::int16_t> StereoTone(int pairs, double leftHz, double rightHz, double amplitude) {
  std::vector<std::int16_t> out(2 * static_cast<std::size_t>(pairs));
  for (std::size_t i = 0; i < static_cast<std::size_t>(pairs); ++i) {
    const double t = static_cast<double>(i) / 48000.0;
    out[2 * i] = static_cast<std::int16_t>(
        std::lround(amplitude * std::sin(2 * std::numbers::pi * leftHz * t)));
    out[2 * i + 1] = static_cast<std::int16_t>(
        std::lround(amplitude * std::sin(2 * std::numbers::pi * rightHz * t)));
  }
  return out;
}

}  // namespace qf_test

}  // namespace quillfen
