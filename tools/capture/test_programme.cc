/*
 * Synthesises a fixed signal as 16-bit little-endian stereo, one pair of samples at a time. Read
 * asks NextPair for each pair: position_ alone picks the segment, while the oscillator phases and
 * the noise state carry over from pair to pair. The pairs can therefore be made only in order, but
 * the sizes of the reads do not alter them.
 */
#include "tools/capture/test_programme.h"

namespace quillfen {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoTo32 = 4294967296.0;
constexpr std::uint64_t kSecond = 48000;

// The phase step of `hz` at 48 kHz in units of 2^-32 cycles.
constexpr std::uint32_t PhaseStep(std::uint64_t hz) {
  // Truncated: 440 Hz gives 39370533. The step fits 32 bits while hz is below 48000, and a 32-bit
  // phase wraps by itself at each whole cycle.
  return static_cast<std::uint32_t>((hz << 32) / 48000);
}

// Rounds half away from zero, as the cast truncates: 0.25 gives 8191.75, then 8192.25, then 8192.
// The clamp is symmetric, so -32768 never comes out.
std::int16_t ToSample(double value) {
  const double scaled = value * 32767.0;
  const double rounded = scaled < 0 ? scaled - 0.5 : scaled + 0.5;
  if (rounded >= 32767.0) return 32767;
  if (rounded <= -32767.0) return -32767;
  return static_cast<std::int16_t>(rounded);
}

double PhaseSine(std::uint32_t phase) { return UnitSine(phase / kTwoTo32); }

constexpr double kMinus12dB = 0.25;  // 10^(-12/20) is 0.251; a quarter is near enough

}  // namespace

double UnitSine(double x) {
  // Fold into [-1/4, 1/4] of a cycle, where the series converges fast.
  double sign = 1.0;
  if (x >= 0.5) {
    x -= 0.5;
    sign = -1.0;
  }
  // The half wave is symmetric about its peak: 0.4 becomes 0.1 here. An x of 0.7 arrives as 0.2
  // with the sign turned.
  if (x > 0.25) x = 0.5 - x;
  const double t = 2.0 * kPi * x;
  const double t2 = t * t;
  // t - t^3/3! + t^5/5! - ... + t^13/13!, in Horner form.
  double sum = 1.0 / 6227020800.0;
  sum = 1.0 / 39916800.0 - t2 * sum;
  sum = 1.0 / 362880.0 - t2 * sum;
  sum = 1.0 / 5040.0 - t2 * sum;
  sum = 1.0 / 120.0 - t2 * sum;
  sum = 1.0 / 6.0 - t2 * sum;
  sum = 1.0 - t2 * sum;
  return sign * t * sum;
}

TestProgrammeReader::TestProgrammeReader() { sweepIncrement_ = 62.5 * kTwoTo32 / 48000.0; }

void TestProgrammeReader::NextPair(std::int16_t& left, std::int16_t& right) {
  const std::uint64_t n = position_++;
  double l = 0;
  double r = 0;
  if (n < 4 * kSecond) {
    l = kMinus12dB * PhaseSine(phase_[0]);
    r = kMinus12dB * PhaseSine(phase_[1]);
    phase_[0] += PhaseStep(440);
    phase_[1] += PhaseStep(660);
  } else if (n < 8 * kSecond) {
    // Each half second the frequency rises linearly to twice its value: 8 octaves in all.
    const std::uint64_t inOctave = (n - 4 * kSecond) % (kSecond / 2);
    l = r = kMinus12dB * UnitSine(sweepPhase_ / kTwoTo32);
    const std::uint64_t octave = (n - 4 * kSecond) / (kSecond / 2);
    double start = 62.5 * kTwoTo32 / 48000.0;
    for (std::uint64_t k = 0; k < octave; ++k) start *= 2.0;
    // For n = 228000, 36000 pairs into the sweep, octave is 1 and inOctave 12000: 125 Hz plus half
    // of it, 187.5 Hz.
    sweepIncrement_ = start + start * static_cast<double>(inOctave) / (kSecond / 2);
    sweepPhase_ += sweepIncrement_;
    // One subtraction is enough, as a step is below a third of a cycle; it keeps UnitSine's
    // argument under 1.
    if (sweepPhase_ >= kTwoTo32) sweepPhase_ -= kTwoTo32;
  } else if (n < 12 * kSecond) {
    const bool burst = ((n - 8 * kSecond) / (kSecond / 4)) % 2 == 0;
    // xorshift32: the same noise on every run.
    noise_ ^= noise_ << 13;
    noise_ ^= noise_ >> 17;
    noise_ ^= noise_ << 5;
    const std::uint32_t a = noise_;
    noise_ ^= noise_ << 13;
    noise_ ^= noise_ >> 17;
    noise_ ^= noise_ << 5;
    const std::uint32_t b = noise_;
    if (burst) {
      l = 0.3 * (static_cast<double>(a) / kTwoTo32 * 2.0 - 1.0);
      r = 0.3 * (static_cast<double>(b) / kTwoTo32 * 2.0 - 1.0);
    }
  } else if (n < 14 * kSecond) {
    // silence
  } else if (n < 18 * kSecond) {
    const double chord = PhaseSine(phase_[0]) + PhaseSine(phase_[1]) + PhaseSine(phase_[2]);
    phase_[0] += PhaseStep(262);
    phase_[1] += PhaseStep(330);
    phase_[2] += PhaseStep(392);
    l = r = 0.15 * chord;
  } else {
    // 1 at the first pair, 0.5 one second later and 1/96000 at the last.
    const double fade =
        1.0 - static_cast<double>(n - 18 * kSecond) / static_cast<double>(2 * kSecond);
    l = r = 0.3 * fade * PhaseSine(phase_[0]);
    phase_[0] += PhaseStep(1000);
  }
  left = ToSample(l);
  right = ToSample(r);
}

std::size_t TestProgrammeReader::Read(std::uint8_t* out, std::size_t maxBytes) {
  std::size_t filled = 0;
  while (filled + kPairBytes <= maxBytes && position_ < kTestProgrammePairs) {
    std::int16_t left = 0;
    std::int16_t right = 0;
    // The chord and the fade start their oscillators afresh.
    if (position_ == 14 * kSecond || position_ == 18 * kSecond) {
      // Tested for each pair before NextPair moves position_, so the restart is found wherever one
      // read ends and the next begins.
      phase_[0] = phase_[1] = phase_[2] = 0;
    }
    NextPair(left, right);
    // Unsigned, so the shift takes the bits as they are: -2 is 0xFFFE, stored as FE FF.
    const auto ul = static_cast<std::uint16_t>(left);
    const auto ur = static_cast<std::uint16_t>(right);
    out[filled] = static_cast<std::uint8_t>(ul & 0xFF);
    out[filled + 1] = static_cast<std::uint8_t>(ul >> 8);
    out[filled + 2] = static_cast<std::uint8_t>(ur & 0xFF);
    out[filled + 3] = static_cast<std::uint8_t>(ur >> 8);
    filled += kPairBytes;
  }
  return filled;
}

}  // namespace quillfen
