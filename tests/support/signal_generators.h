// Generated test signals: 16-bit stereo PCM, interleaved left/right, at a given rate.
#ifndef QUILLFEN_TESTS_SUPPORT_SIGNAL_GENERATORS_H_
#define QUILLFEN_TESTS_SUPPORT_SIGNAL_GENERATORS_H_

#include <cstdint>
#include <string>
#include <vector>

namespace quillfen {

namespace qf_test {

enum class SignalKind { kSilence, kTone1k, kTwoTones, kWhiteNoise, kSweep, kMusicLike };

std::string SignalName(SignalKind kind);

// `frames` stereo sample pairs at `rateHz`, interleaved (left, right). Deterministic.
//   kSilence: zeros;
//   kTone1k: 1 kHz sine at amplitude 0.5 in both channels;
//   kTwoTones: 440 Hz left and 3 kHz right plus 1.7 kHz in both, 0.3 each;
//   kWhiteNoise: uniform noise of amplitude 0.5, independent channels;
//   kSweep: a logarithmic sweep from 20 Hz to 20 kHz over the length, amplitude 0.5;
//   kMusicLike: a few decaying harmonic notes changing every 0.25 s, with a little noise.
std::vector<std::int16_t> GenerateSignal(SignalKind kind, int rateHz, std::int64_t frames);

// `pairs` stereo pairs at 48 kHz, interleaved: a sine of `leftHz` on the left and one of
// `rightHz` on the right, both of peak `amplitude`, rounded to the nearest integer.
std::vector<std::int16_t> StereoTone(int pairs, double leftHz = 997.0, double rightHz = 3001.0,
                                     double amplitude = 20000.0);

// The two channels of interleaved PCM, split.
void SplitChannels(const std::vector<std::int16_t>& interleaved, std::vector<std::int16_t>& left,
                   std::vector<std::int16_t>& right);

}  // namespace qf_test

}  // namespace quillfen

#endif  // QUILLFEN_TESTS_SUPPORT_SIGNAL_GENERATORS_H_
