#include "psycho/psycho_analysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "psycho/psycho_tables.h"
#include "tests/psycho/reference_model.h"
#include "tests/psycho/test_signals.h"

namespace quillfen {

namespace {

constexpr double kFs = 44100.0;

bool SameBits(const double* a, const double* b, int n) {
  return std::memcmp(a, b, static_cast<std::size_t>(n) * sizeof(double)) == 0;
}

// One channel of an encoder as the frame pipeline drives it: its model and its sample history.
struct Channel {
  std::vector<std::int16_t> psy = std::vector<std::int16_t>(kPsyHistoryLen, 0);
  double ratios[kSubbands] = {};
};

// The model is large; tests keep it off the stack, as the encoder state that holds it is.
std::unique_ptr<PsychoModelState> NewModel() { return std::make_unique<PsychoModelState>(); }

// Ratios of every frame of a mono signal through a fresh model, channel 0.
std::vector<std::vector<double>> RatiosOf(const std::vector<std::int16_t>& signal) {
  auto model = NewModel();
  Channel ch;
  std::vector<std::vector<double>> out;
  for (std::size_t f = 0; f + kSamplesPerFrame <= signal.size(); f += kSamplesPerFrame) {
    EXPECT_TRUE(PsychoAnalyze(*model, signal.data() + f, ch.psy.data(), 0, ch.ratios, kFs));
    out.emplace_back(ch.ratios, ch.ratios + kSubbands);
  }
  return out;
}

TEST(PsychoAnalyze, SilenceGivesThresholdInQuietRatios) {
  const std::vector<std::int16_t> silence = MakeSignal(Signal::kSilence, 3);
  for (const std::vector<double>& r : RatiosOf(silence)) {
    EXPECT_NEAR(r[0], -79.40, 0.005);
    EXPECT_NEAR(r[13], -83.69, 0.005);
    EXPECT_NEAR(r[30], -170.85, 0.005);
    EXPECT_NEAR(r[31], -171.11, 0.005);
    // Subband 0 holds 17 floored lines against its smallest threshold, line 16's 43524.88.
    EXPECT_NEAR(r[0], 10.0 * std::log10(0.0005 / 43524.88), 1e-6);
  }
}

// Silence meets thresholds in quiet whatever the spectral history holds: after loud music, a
// fresh sample history of zeros gives the ratios of silence in a fresh model, bit for bit.
TEST(PsychoAnalyze, SilenceIgnoresSpectralHistory) {
  const std::vector<std::int16_t> music = MakeSignal(Signal::kMusic, 4);
  const std::vector<std::int16_t> silence = MakeSignal(Signal::kSilence, 1);
  const std::vector<double> fresh = RatiosOf(silence)[0];

  auto model = NewModel();
  Channel ch;
  for (int f = 0; f < 4; ++f) {
    ASSERT_TRUE(PsychoAnalyze(*model, music.data() + f * kSamplesPerFrame, ch.psy.data(), 0,
                              ch.ratios, kFs));
  }
  std::fill(ch.psy.begin(), ch.psy.end(), 0);
  ASSERT_TRUE(PsychoAnalyze(*model, silence.data(), ch.psy.data(), 0, ch.ratios, kFs));
  EXPECT_TRUE(SameBits(ch.ratios, fresh.data(), kSubbands));
}

// Every output bit and the whole carried state against the phasor form of the model written out
// step by step, over both channels, through a capture restart (sample history cleared, spectral
// history kept), the reference running on tables of its own step-by-step set-up.
class PsychoAgainstReference : public testing::TestWithParam<SignalCase> {};

TEST_P(PsychoAgainstReference, SameBits) {
  constexpr int kFrames = 6;
  const std::vector<std::int16_t> left = MakeSignal(GetParam().signal, kFrames, 1);
  const std::vector<std::int16_t> right = MakeSignal(GetParam().signal, kFrames, 2);
  auto tables = std::make_unique<ReferenceTables>();
  ReferenceSetup(kFs, *tables);

  auto model = NewModel();
  auto reference = std::make_unique<ReferenceModel>();
  Channel fast[2];
  Channel slow[2];
  for (int f = 0; f < kFrames; ++f) {
    if (f == 4) {
      for (int c = 0; c < 2; ++c) {
        std::fill(fast[c].psy.begin(), fast[c].psy.end(), 0);
        std::fill(slow[c].psy.begin(), slow[c].psy.end(), 0);
      }
    }
    for (int c = 0; c < 2; ++c) {
      const std::int16_t* in = (c == 0 ? left : right).data() + f * kSamplesPerFrame;
      ASSERT_TRUE(PsychoAnalyze(*model, in, fast[c].psy.data(), c, fast[c].ratios, kFs));
      ReferenceAnalyze(*reference, *tables, in, slow[c].psy.data(), c, slow[c].ratios,
                       PredictionForm::kPhasors);
      ASSERT_TRUE(SameBits(fast[c].ratios, slow[c].ratios, kSubbands))
          << "frame " << f << " channel " << c;
      ASSERT_EQ(fast[c].psy, slow[c].psy);
      for (int b = 0; b < 2; ++b) {
        ASSERT_TRUE(SameBits(model->work.snrtmp[b], reference->snrtmp[b], kSubbands));
      }
      // The steps behind the ratios, of the call's block 1.
      const PsychoWorkspace& w = model->work;
      const struct {
        const char* name;
        const double* fast;
        const double* slow;
        int n;
      } steps[] = {
          {"lineRe", w.lineRe, reference->re, kPsyLines},
          {"lineIm", w.lineIm, reference->im, kPsyLines},
          {"energy", w.energy, reference->energy, kPsyLines},
          {"c", w.c, reference->c, kPsyLines},
          {"grouped_e", w.grouped_e, reference->grouped_e, kPsyPartitionCount},
          {"grouped_c", w.grouped_c, reference->grouped_c, kPsyPartitionCount},
          {"ecb", w.ecb, reference->ecb, kPsyPartitionCount},
          {"cb", w.cb, reference->cb, kPsyPartitionCount},
          {"bc", w.bc, reference->bc, kPsyPartitionCount},
          {"nb", w.nb, reference->nb, kPsyPartitionCount},
          {"fthr", w.fthr, reference->fthr, kPsyLines},
      };
      for (const auto& step : steps) {
        ASSERT_TRUE(SameBits(step.fast, step.slow, step.n))
            << step.name << ", frame " << f << " channel " << c;
      }
      ASSERT_TRUE(std::equal(w.phaseZero, w.phaseZero + kPsyLines, reference->phase_zero));
    }
    ASSERT_TRUE(SameBits(&model->r[0][0][0], &reference->r[0][0][0], 2 * 2 * kPsyLines));
    ASSERT_TRUE(SameBits(&model->ur[0][0][0], &reference->ur[0][0][0], 2 * 2 * kPsyLines));
    ASSERT_TRUE(SameBits(&model->ui[0][0][0], &reference->ui[0][0][0], 2 * 2 * kPsyLines));
    ASSERT_EQ(model->slot_cur, reference->slot_cur);
    ASSERT_EQ(model->slot_prev, reference->slot_prev);
    ASSERT_EQ(model->slot_prev2, reference->slot_prev2);
  }
}

// The phasor form computes the quantities of the angles' form: the unpredictability of every
// line and the ratios agree to far below anything the allocation can resolve, though not in
// every last bit.
TEST_P(PsychoAgainstReference, PhasorsAgreeWithAngles) {
  constexpr int kFrames = 5;
  const std::vector<std::int16_t> signal = MakeSignal(GetParam().signal, kFrames, 3);
  auto tables = std::make_unique<ReferenceTables>();
  ReferenceSetup(kFs, *tables);
  auto angles = std::make_unique<ReferenceModel>();
  auto phasors = std::make_unique<ReferenceModel>();
  Channel by_angles;
  Channel by_phasors;
  for (int f = 0; f < kFrames; ++f) {
    const std::int16_t* in = signal.data() + f * kSamplesPerFrame;
    ReferenceAnalyze(*angles, *tables, in, by_angles.psy.data(), 0, by_angles.ratios,
                     PredictionForm::kAngles);
    ReferenceAnalyze(*phasors, *tables, in, by_phasors.psy.data(), 0, by_phasors.ratios,
                     PredictionForm::kPhasors);
    for (int w = 0; w < kPsyLines; ++w) {
      ASSERT_NEAR(phasors->c[w], angles->c[w], 1e-9) << "frame " << f << " line " << w;
    }
    for (int sb = 0; sb < kSubbands; ++sb) {
      ASSERT_NEAR(by_phasors.ratios[sb], by_angles.ratios[sb], 1e-6) << "frame " << f;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Signals, PsychoAgainstReference, testing::ValuesIn(AllSignals()),
                         [](const testing::TestParamInfo<SignalCase>& p) { return p.param.name; });

// Each call flips the slot selectors twice, so every call starts from the same slots.
TEST(PsychoAnalyze, EveryCallStartsFromTheSameSlots) {
  const std::vector<std::int16_t> music = MakeSignal(Signal::kMusic, 3);
  auto model = NewModel();
  Channel ch;
  for (int f = 0; f < 3; ++f) {
    ASSERT_TRUE(PsychoAnalyze(*model, music.data() + f * kSamplesPerFrame, ch.psy.data(), 0,
                              ch.ratios, kFs));
    EXPECT_EQ(model->slot_cur, 0);
    EXPECT_EQ(model->slot_prev, 1);
    EXPECT_EQ(model->slot_prev2, 0);
  }
  // The sample history ends as the channel's 1056 most recent samples.
  EXPECT_TRUE(std::equal(ch.psy.begin(), ch.psy.end(), music.end() - kPsyHistoryLen));
}

// Once the prediction has two blocks of a steady tone, the tone's lines are predictable, the
// partitions around it tone-like, and its subband stands far above every other.
TEST(PsychoAnalyze, SteadyToneSettlesIntoItsSubband) {
  const std::vector<std::vector<double>> frames = RatiosOf(MakeSignal(Signal::kTone1k, 5));
  for (std::size_t f = 1; f < frames.size(); ++f) {
    const std::vector<double>& r = frames[f];
    double others = -1e300;
    for (int sb = 0; sb < kSubbands; ++sb) {
      if (sb != 1) others = std::max(others, r[static_cast<std::size_t>(sb)]);
    }
    EXPECT_GT(r[1], others + 30.0) << "frame " << f;
  }
  // The first frame predicts from silence and hears the tone as noise-like: a lower ratio.
  EXPECT_GT(frames[1][1], frames[0][1] + 5.0);
}

// An onset after block 0's window (which ends at sample 543 of the frame) reaches the frame's
// ratios through block 1 alone.
TEST(PsychoAnalyze, OnsetInSecondHalfRaisesRatiosThroughBlockOne) {
  constexpr int kOnset = 700;
  std::vector<std::int16_t> signal = MakeSignal(Signal::kSilence, 2);
  const std::vector<std::int16_t> noise = MakeSignal(Signal::kNoise, 2);
  std::copy(noise.begin() + kSamplesPerFrame + kOnset, noise.end(),
            signal.begin() + kSamplesPerFrame + kOnset);
  const std::vector<double> quiet = RatiosOf(MakeSignal(Signal::kSilence, 2))[1];

  auto model = NewModel();
  Channel ch;
  for (int f = 0; f < 2; ++f) {
    ASSERT_TRUE(PsychoAnalyze(*model, signal.data() + f * kSamplesPerFrame, ch.psy.data(), 0,
                              ch.ratios, kFs));
  }
  const double(&snrtmp)[2][kSubbands] = model->work.snrtmp;
  EXPECT_TRUE(SameBits(snrtmp[0], quiet.data(), kSubbands));  // block 0 heard only silence
  for (int sb = 0; sb < kSubbands; ++sb) {
    EXPECT_EQ(ch.ratios[sb], snrtmp[1][sb]) << sb;
    EXPECT_GT(ch.ratios[sb], quiet[static_cast<std::size_t>(sb)] + 60.0) << sb;
  }
}

// Two models in one process, fed different signals in interleaved calls, each give what it
// gives alone.
TEST(PsychoAnalyze, ModelInstancesAreIndependent) {
  constexpr int kFrames = 4;
  const std::vector<std::int16_t> sig[2][2] = {
      {MakeSignal(Signal::kTone1k, kFrames, 3), MakeSignal(Signal::kNoise, kFrames, 4)},
      {MakeSignal(Signal::kMusic, kFrames, 5), MakeSignal(Signal::kChirp, kFrames, 6)}};

  auto run_alone = [&](int m) {
    auto model = NewModel();
    Channel ch[2];
    std::vector<double> out;
    for (int f = 0; f < kFrames; ++f) {
      for (int c = 0; c < 2; ++c) {
        EXPECT_TRUE(PsychoAnalyze(*model, sig[m][c].data() + f * kSamplesPerFrame, ch[c].psy.data(),
                                  c, ch[c].ratios, kFs));
        out.insert(out.end(), ch[c].ratios, ch[c].ratios + kSubbands);
      }
    }
    return out;
  };
  const std::vector<double> alone[2] = {run_alone(0), run_alone(1)};

  std::unique_ptr<PsychoModelState> models[2] = {NewModel(), NewModel()};
  Channel ch[2][2];
  std::vector<double> together[2];
  for (int f = 0; f < kFrames; ++f) {
    for (int c = 0; c < 2; ++c) {
      for (int m = 0; m < 2; ++m) {
        ASSERT_TRUE(PsychoAnalyze(*models[m], sig[m][c].data() + f * kSamplesPerFrame,
                                  ch[m][c].psy.data(), c, ch[m][c].ratios, kFs));
        together[m].insert(together[m].end(), ch[m][c].ratios, ch[m][c].ratios + kSubbands);
      }
    }
  }
  for (int m = 0; m < 2; ++m) {
    ASSERT_EQ(together[m].size(), alone[m].size());
    EXPECT_TRUE(SameBits(together[m].data(), alone[m].data(), static_cast<int>(alone[m].size())))
        << "model " << m;
  }
}

// A rate that does not round to 44100 is refused with its message; the ratios, the sample
// history and the model stay as they were, and the process goes on.
TEST(PsychoAnalyze, WrongRateIsRefusedAndTouchesNothing) {
  const std::vector<std::int16_t> music = MakeSignal(Signal::kMusic, 2);
  auto model = NewModel();
  Channel ch;
  ASSERT_TRUE(PsychoAnalyze(*model, music.data(), ch.psy.data(), 0, ch.ratios, kFs));
  auto before = NewModel();
  *before = *model;
  const std::vector<std::int16_t> psy_before = ch.psy;
  std::fill(std::begin(ch.ratios), std::end(ch.ratios), 12.5);

  for (const double hz : {48000.0, 44100.5, 0.0}) {
    testing::internal::CaptureStdout();
    EXPECT_FALSE(
        PsychoAnalyze(*model, music.data() + kSamplesPerFrame, ch.psy.data(), 0, ch.ratios, hz));
    const int rounded = static_cast<int>(hz + 0.5);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "error, invalid sampling frequency: " + std::to_string(rounded) + " Hz\n");
    for (double v : ch.ratios) ASSERT_EQ(v, 12.5);
    ASSERT_EQ(ch.psy, psy_before);
    ASSERT_EQ(std::memcmp(model->r, before->r, sizeof model->r), 0);
    ASSERT_EQ(std::memcmp(model->ur, before->ur, sizeof model->ur), 0);
    ASSERT_EQ(std::memcmp(model->ui, before->ui, sizeof model->ui), 0);
    ASSERT_EQ(std::memcmp(&model->work, &before->work, sizeof model->work), 0);
    ASSERT_EQ(model->slot_cur, before->slot_cur);
    ASSERT_EQ(model->slot_prev, before->slot_prev);
    ASSERT_EQ(model->slot_prev2, before->slot_prev2);
  }
}

// A channel other than 0 or 1 has no rows in the spectral history: refused, nothing written.
TEST(PsychoAnalyze, ChannelOutsideTheHistoryIsRefused) {
  const std::vector<std::int16_t> music = MakeSignal(Signal::kMusic, 1);
  auto model = NewModel();
  auto before = NewModel();
  Channel ch;
  std::fill(std::begin(ch.ratios), std::end(ch.ratios), 12.5);
  for (const int channel : {-1, 2, 1000}) {
    EXPECT_FALSE(PsychoAnalyze(*model, music.data(), ch.psy.data(), channel, ch.ratios, kFs));
    for (double v : ch.ratios) ASSERT_EQ(v, 12.5);
    for (std::int16_t v : ch.psy) ASSERT_EQ(v, 0);
    ASSERT_EQ(std::memcmp(model->r, before->r, sizeof model->r), 0);
    ASSERT_EQ(model->slot_cur, 0);
  }
}

// Several encoders starting at once in a fresh process (the check runs in a child that
// re-executes this test alone, so no earlier test has built the tables): the tables are built
// once, and each encoder gets what it would get alone.
bool ConcurrentFirstCallsAgree() {
  constexpr std::size_t kThreads = 8;
  constexpr int kFrames = 3;
  const std::vector<std::int16_t> music = MakeSignal(Signal::kMusic, kFrames, 7);
  std::atomic<std::size_t> waiting{kThreads};
  std::vector<std::vector<double>> results(kThreads);
  std::vector<const PsychoTables*> seen(kThreads, nullptr);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      auto model = NewModel();
      Channel ch;
      waiting.fetch_sub(1);
      while (waiting.load() > 0) {
      }
      if (i % 2 == 0) seen[i] = PsychoSetup(kFs);
      for (int f = 0; f < kFrames; ++f) {
        // A refused frame leaves this thread's results short of the reference's.
        if (!PsychoAnalyze(*model, music.data() + f * kSamplesPerFrame, ch.psy.data(), 0, ch.ratios,
                           kFs)) {
          break;
        }
        results[i].insert(results[i].end(), ch.ratios, ch.ratios + kSubbands);
      }
      if (i % 2 == 1) seen[i] = PsychoSetup(kFs);
    });
  }
  for (std::thread& t : threads) t.join();

  auto reference = std::make_unique<ReferenceModel>();
  auto tables = std::make_unique<ReferenceTables>();
  ReferenceSetup(kFs, *tables);
  std::vector<std::int16_t> psy(kPsyHistoryLen, 0);
  std::vector<double> expected;
  for (int f = 0; f < kFrames; ++f) {
    double ratios[kSubbands];
    ReferenceAnalyze(*reference, *tables, music.data() + f * kSamplesPerFrame, psy.data(), 0,
                     ratios, PredictionForm::kPhasors);
    expected.insert(expected.end(), ratios, ratios + kSubbands);
  }
  bool ok = true;
  for (std::size_t i = 0; i < kThreads; ++i) {
    if (seen[i] == nullptr || seen[i] != PsychoSetup(kFs)) ok = false;
    if (results[i].size() != expected.size() ||
        !SameBits(results[i].data(), expected.data(), static_cast<int>(expected.size()))) {
      std::fprintf(stderr, "thread %zu differs\n", i);
      ok = false;
    }
  }
  return ok;
}

TEST(PsychoAnalyze, ConcurrentFirstCallsShareOneBuild) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(ConcurrentFirstCallsAgree() ? 0 : 1), testing::ExitedWithCode(0), "");
}

}  // namespace

}  // namespace quillfen
