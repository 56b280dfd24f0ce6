/*
 * Adds decaying harmonic notes and pseudo-random noise into a repeatable stereo signal of 16-bit
 * samples. One pass over time computes both channels and puts each sample straight into a layout
 * of whole frames, channel after channel. The accessor relies on that layout to view part of the
 * vector as a frame.
 */
#include "bench/encoder/music_signal.h"

#include <cmath>

namespace quillfen {

namespace {

constexpr double kRate = 44100.0;
constexpr double kTwoPi = 6.283185307179586;
constexpr int kNoteSamples = 11025;  // a quarter second

// Fundamentals in Hz of the notes each channel cycles through.
constexpr double kLeftNotes[] = {220.0, 261.63, 329.63, 392.0, 293.66, 349.23, 440.0, 196.0};
constexpr double kRightNotes[] = {523.25, 659.25, 587.33, 783.99, 698.46, 880.0, 493.88, 1046.5};

// Age restarts every kNoteSamples, so the envelope falls from 1 to about 0.37 within a note, while
// the sines run on absolute t. The highest partial, 12 * 1046.5 = 12558 Hz, stays below half the
// sample rate.
double Note(double fundamental, std::int64_t t) {
  const double age = static_cast<double>(t % kNoteSamples) / kRate;
  const double envelope = std::exp(-4.0 * age);
  double v = 0.0;
  for (int h = 1; h <= 12; ++h) {
    v += std::sin(kTwoPi * fundamental * h * static_cast<double>(t) / kRate) / (h * 1.3);
  }
  return envelope * v;
}

}  // namespace

std::vector<std::int16_t> MusicLikeFrames(int frameCount) {
  const std::int64_t perChannel = static_cast<std::int64_t>(frameCount) * kSamplesPerFrame;
  std::vector<std::int16_t> out(static_cast<std::size_t>(perChannel) * kChannels);
  std::uint32_t noise = 12345;
  for (std::int64_t t = 0; t < perChannel; ++t) {
    const std::int64_t note = t / kNoteSamples;
    const double left = Note(kLeftNotes[note % 8], t) + 0.5 * Note(kLeftNotes[(note + 3) % 8], t);
    const double right = Note(kRightNotes[note % 8], t);
    const std::int64_t frame = t / kSamplesPerFrame;
    const std::int64_t i = t % kSamplesPerFrame;
    for (int ch = 0; ch < kChannels; ++ch) {
      // Unsigned wraparound is the generator's modulus. It steps once per channel, so loop order
      // affects the output; hiss stays within 0.005 of zero.
      noise = noise * 1664525u + 1013904223u;
      const double hiss = (static_cast<double>(noise >> 8) / 16777216.0 - 0.5) * 0.01;
      const double v = (ch == 0 ? left : right) * 0.25 + hiss;
      // With two channels, frame 1, channel 1 starts at (1 * 2 + 1) * kSamplesPerFrame. Clamping
      // before scaling keeps the result between -32767 and 32439.
      out[static_cast<std::size_t>((frame * kChannels + ch) * kSamplesPerFrame + i)] =
          static_cast<std::int16_t>(std::lround(std::fmax(-1.0, std::fmin(v, 0.99)) * 32767.0));
    }
  }
  return out;
}

// n must lie within the generated frames, and the reference is valid only while the vector keeps
// its storage.
const StereoFrame& FrameAt(const std::vector<std::int16_t>& frames, int n) {
  return *reinterpret_cast<const StereoFrame*>(frames.data() + static_cast<std::size_t>(n) *
                                                                   kChannels * kSamplesPerFrame);
}

}  // namespace quillfen
