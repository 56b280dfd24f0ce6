// Cost of the psychoacoustic model: one PsychoAnalyze call (one channel of one frame) on a
// music-like signal, each stage of one block on its own, and one 1024-point FftEnergyPhase.
// The encoder's budget for a whole stereo frame is about 260 us (100 times real time); the
// model's share is two calls, that is four blocks.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <vector>

#include "psycho/internal/analysis_stages.h"
#include "psycho/internal/fft.h"
#include "psycho/psycho_analysis.h"
#include "psycho/psycho_model_state.h"

namespace quillfen {

namespace {

constexpr double kRate = 44100.0;
constexpr int kFrames = 64;  // the signal loops over this many frames

// Harmonic notes with vibrato and decaying envelopes over a low noise floor: tonal and noisy
// partitions side by side, as in music, so neither clamp of the tonality dominates.
std::vector<std::int16_t> MakeMusicLike() {
  std::vector<std::int16_t> out(kFrames * kSamplesPerFrame);
  std::uint32_t noise = 0x12345678u;
  const double notes[5] = {196.0, 246.94, 293.66, 392.0, 523.25};
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double note = notes[(i / 8820) % 5];
    const double env = std::exp(-4.0 * static_cast<double>(i % 8820) / kRate);
    const double vibrato = 1.0 + 0.005 * std::sin(2.0 * std::numbers::pi * 5.5 * t);
    double v = 0.0;
    for (int h = 1; h <= 16; ++h) {
      v += (7000.0 / h) * env * std::sin(2.0 * std::numbers::pi * note * h * vibrato * t + 0.3 * h);
    }
    noise ^= noise << 13;
    noise ^= noise >> 17;
    noise ^= noise << 5;
    v += 400.0 * ((noise >> 8) * (2.0 / 16777216.0) - 1.0);
    if (v > 32767.0) v = 32767.0;
    if (v < -32768.0) v = -32768.0;
    out[i] = static_cast<std::int16_t>(std::lround(v));
  }
  return out;
}

// Generated once: the benchmarks measure the model, not the generator.
const std::vector<std::int16_t>& MusicLike() {
  static const std::vector<std::int16_t> music = MakeMusicLike();
  return music;
}

void BM_PsychoAnalyze(benchmark::State& state) {
  const std::vector<std::int16_t>& music = MusicLike();
  auto model = std::make_unique<PsychoModelState>();
  std::vector<std::int16_t> psy(kPsyHistoryLen, 0);
  double ratios[kSubbands];
  if (!PsychoAnalyze(*model, music.data(), psy.data(), 0, ratios, kRate)) {  // builds the tables
    state.SkipWithError("the model refused the rate");
    return;
  }
  int frame = 0;
  for (auto _ : state) {
    if (!PsychoAnalyze(*model, music.data() + frame * kSamplesPerFrame, psy.data(), 0, ratios,
                       kRate)) {
      state.SkipWithError("the model refused a frame");
      break;
    }
    benchmark::DoNotOptimize(ratios);
    frame = (frame + 1) % kFrames;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PsychoAnalyze);

// Workspaces as the analysis leaves them after block 1 of consecutive frames, and the tables:
// each stage's benchmark cycles through them, so its inputs are those of real blocks.
constexpr int kPrepared = 8;

struct PreparedBlocks {
  std::unique_ptr<PsychoModelState> model = std::make_unique<PsychoModelState>();
  std::vector<PsychoWorkspace> work = std::vector<PsychoWorkspace>(kPrepared);
  std::vector<std::int16_t> psy = std::vector<std::int16_t>(kPsyHistoryLen, 0);
  const PsychoTables* tables = PsychoSetup(kRate);
};

const PreparedBlocks& Prepared() {
  static const PreparedBlocks* const prepared = [] {
    auto* p = new PreparedBlocks;
    double ratios[kSubbands];
    for (int f = 0; f < kPrepared; ++f) {
      if (!PsychoAnalyze(*p->model, MusicLike().data() + f * kSamplesPerFrame, p->psy.data(), 0,
                         ratios, kRate)) {
        std::fprintf(stderr, "the model refused the rate\n");
        std::abort();
      }
      p->work[static_cast<std::size_t>(f)] = p->model->work;
    }
    return p;
  }();
  return *prepared;
}

enum class Stage {
  kWindow,
  kTransform,
  kUnpredictability,
  kPartitionSums,
  kSpread,
  kThresholds,
  kSubbandRatios
};

void BM_AnalysisStage(benchmark::State& state) {
  const Stage stage = static_cast<Stage>(state.range(0));
  const PreparedBlocks& prepared = Prepared();
  std::vector<PsychoWorkspace> work = prepared.work;
  auto model = std::make_unique<PsychoModelState>(*prepared.model);
  std::vector<std::int16_t> psy = prepared.psy;
  const PsychoTables& t = *prepared.tables;
  double snr[kSubbands];
  std::size_t i = 0;
  for (auto _ : state) {
    PsychoWorkspace& w = work[i];
    switch (stage) {
      case Stage::kWindow:
        ShiftAndWindow(MusicLike().data() + (i * kPsyBlockShift), psy.data(), w);
        break;
      case Stage::kTransform:
        // The windowed block is clobbered: transform a fresh copy of one each time.
        std::copy(std::begin(prepared.work[i].wsamp_r), std::end(prepared.work[i].wsamp_r),
                  w.wsamp_r);
        std::fill(std::begin(w.wsamp_i), std::end(w.wsamp_i), 0.0);
        FftEnergyPhaseLowerLines(w.wsamp_r, w.wsamp_i, w.lineRe, w.lineIm, w.energy, w.phaseZero);
        break;
      case Stage::kUnpredictability: {
        double(*r)[kPsyLines] = model->r[0];
        double(*ur)[kPsyLines] = model->ur[0];
        double(*ui)[kPsyLines] = model->ui[0];
        Unpredictability(w, {r[1], ur[1], ui[1], r[0], ur[0], ui[0], r[0], ur[0], ui[0]});
        break;
      }
      case Stage::kPartitionSums:
        PartitionSums(t, w);
        break;
      case Stage::kSpread:
        SpreadAndMask(t, w);
        break;
      case Stage::kThresholds:
        Thresholds(t, w);
        break;
      case Stage::kSubbandRatios:
        SubbandRatios(w, snr);
        benchmark::DoNotOptimize(snr);
        break;
    }
    benchmark::DoNotOptimize(w);
    i = (i + 1) % kPrepared;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AnalysisStage)
    ->ArgName("stage")
    ->Arg(static_cast<int>(Stage::kWindow))
    ->Arg(static_cast<int>(Stage::kTransform))
    ->Arg(static_cast<int>(Stage::kUnpredictability))
    ->Arg(static_cast<int>(Stage::kPartitionSums))
    ->Arg(static_cast<int>(Stage::kSpread))
    ->Arg(static_cast<int>(Stage::kThresholds))
    ->Arg(static_cast<int>(Stage::kSubbandRatios));

void BM_FftEnergyPhase(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const auto size = static_cast<std::size_t>(n);
  const std::vector<std::int16_t>& music = MusicLike();
  std::vector<double> block(size), re(size), im(size), energy(size);
  bool phase_zero[kFftSize];
  for (std::size_t i = 0; i < size; ++i) block[i] = music[i];
  for (auto _ : state) {
    re = block;
    std::fill(im.begin(), im.end(), 0.0);
    if (!FftEnergyPhase(re.data(), im.data(), energy.data(), phase_zero, n)) {
      state.SkipWithError("the transform refused the size");
      break;
    }
    benchmark::DoNotOptimize(energy.data());
    benchmark::DoNotOptimize(phase_zero);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FftEnergyPhase)->Arg(kFftSize)->Arg(kFftSizeSmall);

// The analysis' own transform path (lines 0 to 512 only), on music and on silence (every line
// floored).
void BM_FftEnergyPhaseLowerLines(benchmark::State& state) {
  const bool silence = state.range(0) != 0;
  const std::vector<std::int16_t>& music = MusicLike();
  std::vector<double> block(kFftSize), re(kFftSize), im(kFftSize);
  std::vector<double> line_re(kPsyLines), line_im(kPsyLines), energy(kPsyLines);
  bool phase_zero[kPsyLines];
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = silence ? 0.0 : music[i];
  for (auto _ : state) {
    re = block;
    std::fill(im.begin(), im.end(), 0.0);
    FftEnergyPhaseLowerLines(re.data(), im.data(), line_re.data(), line_im.data(), energy.data(),
                             phase_zero);
    benchmark::DoNotOptimize(energy.data());
    benchmark::DoNotOptimize(phase_zero);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FftEnergyPhaseLowerLines)->ArgName("silence")->Arg(0)->Arg(1);

}  // namespace

}  // namespace quillfen

BENCHMARK_MAIN();
