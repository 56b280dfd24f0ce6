// Generated test signals for the psychoacoustic model: 16-bit samples, deterministic on every
// platform (no library distributions).
#ifndef QUILLFEN_TESTS_PSYCHO_TEST_SIGNALS_H_
#define QUILLFEN_TESTS_PSYCHO_TEST_SIGNALS_H_

#include <cstdint>
#include <string>
#include <vector>

namespace quillfen {

enum class Signal {
  kSilence,
  kTone1k,         // steady 1 kHz sine, amplitude 10000
  kChirp,          // sweep 20 Hz to 20 kHz
  kNoise,          // white noise, full scale
  kMusic,          // harmonics with vibrato, envelopes and a noise floor
  kSquareClipped,  // 440 Hz square at full scale, -32768 and 32767
  kClicks,         // sparse single-sample impulses on silence
  kQuietNoise,     // noise of +-1 LSB: energies near the floor
};

struct SignalCase {
  std::string name;
  Signal signal;
};

// `frames` frames of 1152 samples of `signal` at 44100 Hz; `seed` varies the noise and phases.
std::vector<std::int16_t> MakeSignal(Signal signal, int frames, std::uint32_t seed = 1);

// The cases above, for parameterised tests.
std::vector<SignalCase> AllSignals();

}  // namespace quillfen

#endif  // QUILLFEN_TESTS_PSYCHO_TEST_SIGNALS_H_
