/*
 * Turns a frame into subband ratios by running its two halves in time order through one chain of
 * stages, which hand results on through the model's workspace. Prediction also needs the two
 * preceding blocks, so a channel's frames must arrive in order.
 */
#include "psycho/psycho_analysis.h"

#include "psycho/internal/analysis_stages.h"
#include "psycho/internal/fft.h"
#include "psycho/psycho_tables.h"

namespace quillfen {

bool PsychoAnalyze(PsychoModelState& model, const std::int16_t samples[kSamplesPerFrame],
                   std::int16_t psy_samples[kPsyHistoryLen], int channel, double ratios[kSubbands],
                   double samplingFrequencyHz) {
  if (channel < 0 || channel >= kPsyChannels) return false;
  const PsychoTables* tables = PsychoSetup(samplingFrequencyHz);
  if (tables == nullptr) return false;
  const PsychoTables& t = *tables;
  PsychoWorkspace& w = model.work;

  for (int b = 0; b < 2; ++b) {
    ShiftAndWindow(samples + b * kPsyBlockShift, psy_samples, w);
    FftEnergyPhaseLowerLines(w.wsamp_r, w.wsamp_i, w.lineRe, w.lineIm, w.energy, w.phaseZero);

    // From the cleared 0, 1, 0 the first block gets cur 1, prev 0, prev2 1; the second returns to
    // 0, 1, 0. Each call thus leaves the selectors as found, which lets both channels share them.
    if (model.slot_cur == 0) {
      model.slot_cur = 1;
      model.slot_prev2 = 1;
    } else {
      model.slot_cur = 0;
      model.slot_prev2 = 0;
    }
    model.slot_prev = (model.slot_prev == 0) ? 1 : 0;

    const int cur = model.slot_cur;
    const int prev = model.slot_prev;
    const int prev2 = model.slot_prev2;
    double(*r)[kPsyLines] = model.r[channel];
    double(*ur)[kPsyLines] = model.ur[channel];
    double(*ui)[kPsyLines] = model.ui[channel];
    // cur and prev2 are the same rows: the older block is read, then overwritten.
    Unpredictability(
        w, {r[prev], ur[prev], ui[prev], r[prev2], ur[prev2], ui[prev2], r[cur], ur[cur], ui[cur]});
    PartitionSums(t, w);
    SpreadAndMask(t, w);
    Thresholds(t, w);
    SubbandRatios(w, w.snrtmp[b]);
  }

  for (int sb = 0; sb < kSubbands; ++sb) {
    const double a = w.snrtmp[0][sb];
    const double b = w.snrtmp[1][sb];
    ratios[sb] = (a > b) ? a : b;
  }
  return true;
}

}  // namespace quillfen
