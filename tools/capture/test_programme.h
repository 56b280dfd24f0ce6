// TestProgramme: the 20 s of 48 kHz stereo audio that quillfen-capture captures when it is
// given no input, made as it is read, the same on every machine and both builds.
//
//   0 to 4 s     a tone on each side: 440 Hz left, 660 Hz right, at -12 dBFS
//   4 to 8 s     a sweep from 62.5 Hz to 16 kHz on both sides, one octave every 0.5 s
//   8 to 12 s    bursts of white noise, 250 ms of noise and 250 ms of silence in turn
//   12 to 14 s   silence
//   14 to 18 s   a chord (262, 330 and 392 Hz) on both sides
//   18 to 20 s   1 kHz, fading out
// Only additions and multiplications build the waves (no sin or exp of a C library, whose last
// bits differ between builds), so the bytes, and the capture made of them, never differ.
#ifndef QUILLFEN_TOOLS_CAPTURE_TEST_PROGRAMME_H_
#define QUILLFEN_TOOLS_CAPTURE_TEST_PROGRAMME_H_

#include <cstdint>

#include "tools/capture/pcm_reader.h"

namespace quillfen {

inline constexpr std::uint64_t kTestProgrammePairs = 20 * 48000;

class TestProgrammeReader : public PcmReader {
 public:
  TestProgrammeReader();
  std::size_t Read(std::uint8_t* out, std::size_t maxBytes) override;

 private:
  // One pair at the current position; advances the oscillators.
  void NextPair(std::int16_t& left, std::int16_t& right);

  std::uint64_t position_ = 0;  // pairs produced
  std::uint32_t phase_[3] = {0, 0, 0};
  double sweepIncrement_ = 0;  // cycles per pair, as a fraction of 2^32
  double sweepPhase_ = 0;      // in units of 2^-32 cycles
  std::uint32_t noise_ = 0x2545F491u;
};

// sin(2 pi x) for x in [0, 1), from its Taylor series after folding into a quarter wave
// (error below 1e-6).
double UnitSine(double x);

}  // namespace quillfen

#endif  // QUILLFEN_TOOLS_CAPTURE_TEST_PROGRAMME_H_
