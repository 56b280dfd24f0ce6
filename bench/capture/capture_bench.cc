// Speed of a whole capture through the capture front end, as a host drives it: command 3 and
// 2, the start, one minute of music-like 48 kHz stereo in 20 ms buffers through Transform
// (format check, conversion to 44.1 kHz, framing, encoding at 224 kbit/s), and the stop.
// Reported as times real time (the counter x_realtime).
//
// The stop's 2000 ms grace wait is not spent here: every buffer has been taken in on this thread
// before the stop, so the stop says none is inside the intake and finishes the file at once, as
// a stopped filter's does. The wait would only be a fixed pause hiding the work being measured.
// The stream goes to /dev/null, so the figure is the computation without the disk.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "capture/capture_front_end.h"
#include "capture/standalone_capture_clock.h"
#include "common/diagnostic_log.h"
#include "platform/platform.h"

namespace quillfen {

namespace {

constexpr int kRate = 48000;
constexpr int kSeconds = 60;
constexpr int kBufferPairs = 960;  // 20 ms

// One minute of a music-like 48 kHz stereo signal, interleaved: decaying notes of six
// harmonics changing every quarter second, a bass line and a little noise, near -6 dBFS.
const std::vector<std::uint8_t>& MusicLikeInput() {
  static const std::vector<std::uint8_t> bytes = [] {
    constexpr double kTwoPi = 2.0 * std::numbers::pi;
    constexpr double kNotes[] = {220.0, 261.63, 329.63, 392.0, 293.66, 246.94};
    std::vector<std::uint8_t> out(static_cast<std::size_t>(kRate) * kSeconds * 4);
    std::uint64_t noise = 0x5EED;
    for (std::int64_t n = 0; n < static_cast<std::int64_t>(kRate) * kSeconds; ++n) {
      const double t = static_cast<double>(n) / kRate;
      const auto note = static_cast<int>(t / 0.25);
      const double envelope = std::exp(-6.0 * (t - note * 0.25));
      const double f = kNotes[note % 6];
      double l = 0.2 * std::sin(kTwoPi * 55.0 * t);
      double r = 0.2 * std::sin(kTwoPi * 82.41 * t);
      for (int h = 1; h <= 6; ++h) {
        l += envelope * 0.25 / h * std::sin(kTwoPi * f * h * t);
        r += envelope * 0.25 / h * std::sin(kTwoPi * f * h * 1.003 * t + 0.5 * h);
      }
      for (double* v : {&l, &r}) {
        noise = noise * 6364136223846793005ull + 1442695040888963407ull;
        *v += 0.01 * (static_cast<double>(noise >> 11) / 4503599627370496.0 - 1.0);
      }
      const auto left =
          static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(l * 32767.0)));
      const auto right =
          static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(r * 32767.0)));
      std::uint8_t* p = &out[static_cast<std::size_t>(n) * 4];
      p[0] = static_cast<std::uint8_t>(left);
      p[1] = static_cast<std::uint8_t>(left >> 8);
      p[2] = static_cast<std::uint8_t>(right);
      p[3] = static_cast<std::uint8_t>(right >> 8);
    }
    return out;
  }();
  return bytes;
}

// state.range(0): the AudioMode, 0 (MPEG at 224 kbit/s) or 2 (44.1 kHz WAV: the intake and the
// converter without the encoder, for the split).
void BM_CaptureOneMinute(benchmark::State& state) {
  const std::vector<std::uint8_t>& input = MusicLikeInput();
  DiagnosticLog log;
  StandaloneCaptureClock clock;
  // Every stop comes after the last buffer was taken in, on this same thread.
  CaptureFrontEnd frontEnd(log, clock);
  frontEnd.SetAudioMode(static_cast<LONG>(state.range(0)));
  frontEnd.SetBitrate(11, nullptr);

  MediaBufferView view;
  view.hasTimes = true;
  view.format = {1, 2, 48000, 4, 16};
  view.length = kBufferPairs * 4;
  for (auto _ : state) {
    char path[] = "/dev/null";
    frontEnd.StartOrStop(path, nullptr);
    if (frontEnd.captureFlag() != 1) {
      state.SkipWithError("the capture did not start");
      break;
    }
    for (std::size_t at = 0, k = 0; at < input.size(); at += kBufferPairs * 4, ++k) {
      view.data = &input[at];
      view.start = static_cast<REFERENCE_TIME>(k) * 200000;
      view.end = view.start + 200000;
      frontEnd.Transform(view);
    }
    frontEnd.StartOrStop(nullptr, nullptr, BuffersInFlight::kNone);
  }
  state.counters["x_realtime"] = benchmark::Counter(
      kSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CaptureOneMinute)
    ->ArgName("AudioMode")
    ->Arg(0)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->UseRealTime();

}  // namespace

}  // namespace quillfen

BENCHMARK_MAIN();
