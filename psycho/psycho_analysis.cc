#include "psycho/psycho_analysis.h"

#include <cmath>
#include <cstring>

#include "psycho/fft.h"
#include "psycho/generated_tables.h"
#include "psycho/masking_level.h"
#include "psycho/psycho_tables.h"

namespace quillfen {

namespace {

constexpr int kSubbandStride = 16;  // subband sb covers lines 16 sb to 16 sb + 16
constexpr int kSubbandLines = 17;
constexpr int kMinRuleSubbands = 13;  // below: the smallest threshold rules; from here: the sum
constexpr double kThresholdCeiling = 60802371420160.0;

static_assert(kSubbandStride * (kSubbands - 1) + kSubbandLines == kPsyLines,
              "the subbands cover lines 0 to 512");

// Moves the history on by one block, appends the block's new samples and windows the first 1024.
void ShiftAndWindow(const std::int16_t* in, std::int16_t* psy, PsychoWorkspace& w) {
  std::memmove(psy, psy + kPsyBlockShift, kPsyHistoryKeep * sizeof(std::int16_t));
  std::memcpy(psy + kPsyHistoryKeep, in, kPsyBlockShift * sizeof(std::int16_t));
  for (int j = 0; j < kFftSize; ++j) {
    w.wsamp_r[j] = kModelWindow[j] * psy[j];
    w.wsamp_i[j] = 0.0;
  }
}

// The history of one channel as the prediction of a block reads and writes it. prev and prev2
// name the two past blocks; cur names the slot that this block overwrites, which is prev2's:
// each line is read before it is stored.
struct PredictionSlots {
  const double* rPrev;
  const double* urPrev;
  const double* uiPrev;
  const double* rPrev2;
  const double* urPrev2;
  const double* uiPrev2;
  double* rCur;
  double* urCur;
  double* uiCur;
};

// Predicts each line from the two previous blocks, stores the current block in its slot and
// measures how far the line strayed from the prediction. The predicted phase, twice the last
// one minus the one before, is the phasor u1^2 times the conjugate of u2: the angles are never
// formed, so the arithmetic is + - * / and square roots only, each one IEEE rounding.
void Unpredictability(PsychoWorkspace& w, const PredictionSlots& h) {
  for (int k = 0; k < kPsyLines; ++k) {
    const double rp = 2.0 * h.rPrev[k] - h.rPrev2[k];
    const double u1r = h.urPrev[k];
    const double u1i = h.uiPrev[k];
    const double u2r = h.urPrev2[k];
    const double u2i = h.uiPrev2[k];
    const double rc = std::sqrt(w.energy[k]);
    double a = w.lineRe[k];
    double b = w.lineIm[k];
    if (w.phaseZero[k]) {
      a = rc;
      b = 0.0;
    }
    h.rCur[k] = rc;
    if (rc == 0.0) {
      h.urCur[k] = 1.0;
      h.uiCur[k] = 0.0;
    } else {
      h.urCur[k] = a / rc;
      h.uiCur[k] = b / rc;
    }
    const double d = rc + std::fabs(rp);
    if (d != 0.0) {
      const double sr = u1r * u1r - u1i * u1i;
      const double si = (2.0 * u1r) * u1i;
      const double pr = sr * u2r + si * u2i;
      const double pi = si * u2r - sr * u2i;
      const double x = a - rp * pr;
      const double y = b - rp * pi;
      w.c[k] = std::sqrt(x * x + y * y) / d;
    } else {
      w.c[k] = 0.0;
    }
  }
}

void PartitionSums(const PsychoTables& t, PsychoWorkspace& w) {
  for (int k = 0; k < kPsyPartitionCount; ++k) {
    double e = 0.0;
    double ec = 0.0;
    const int end = t.firstLine[k] + t.numlines[k];
    for (int line = t.firstLine[k]; line < end; ++line) {
      e += w.energy[line];
      ec += w.energy[line] * w.c[line];
    }
    w.grouped_e[k] = e;
    w.grouped_c[k] = ec;
  }
}

// Spreads the partition sums across partitions, then turns each partition's spread energy into
// its noise level per line.
//
// Each row's sums add their terms in column order, as always; a group of rows is summed side by
// side (the compiler puts neighbouring rows in one vector), which hides the latency of the long
// chains of additions. A group visits the union of its rows' non-zero columns, so a row may also
// add weights that are exactly 0. Those terms are +0 (every partition sum is >= 0 and finite)
// and a running sum that starts at +0 and only grows is unchanged by adding +0: the sums are
// those that skip every zero weight, bit for bit.
void SpreadAndMask(const PsychoTables& t, PsychoWorkspace& w) {
  for (int g = 0; g < kSpreadRowGroups; ++g) {
    double e[kSpreadRowGroup] = {};
    double ec[kSpreadRowGroup] = {};
    for (int j = t.groupBegin[g]; j < t.groupEnd[g]; ++j) {
      const double* col = t.sByColumn[j] + g * kSpreadRowGroup;
      const double ge = w.grouped_e[j];
      const double gc = w.grouped_c[j];
      for (int r = 0; r < kSpreadRowGroup; ++r) {
        e[r] += col[r] * ge;
        ec[r] += col[r] * gc;
      }
    }
    for (int r = 0; r < kSpreadRowGroup; ++r) {
      const int i = g * kSpreadRowGroup + r;
      if (i >= kPsyPartitionCount) break;
      w.ecb[i] = e[r];
      w.cb[i] = (e[r] != 0.0) ? ec[r] / e[r] : 0.0;
    }
  }

  for (int i = 0; i < kPsyPartitionCount; ++i) {
    const double cb = w.cb[i];
    if (cb < kTonalityLowCb) {
      w.cb[i] = kTonalityLowCb;
      w.bc[i] = t.bcTonal[i];
    } else if (cb > kTonalityHighCb) {
      w.cb[i] = kTonalityHighCb;
      w.bc[i] = t.bcNoisy[i];
    } else {
      w.bc[i] = MaskingPowerRatio(cb, t.tmn[i], t.minSnr[i]);
    }
    w.nb[i] = (kSpreadingRowSums[i] != 0.0 && t.numlines[i] != 0)
                  ? w.ecb[i] * w.bc[i] / t.nbDivisor[i]
                  : 0.0;
  }
}

void Thresholds(const PsychoTables& t, PsychoWorkspace& w) {
  for (int k = 0; k < kPsyPartitionCount; ++k) {
    const double nb = w.nb[k];
    const int end = t.firstLine[k] + t.numlines[k];
    for (int line = t.firstLine[k]; line < end; ++line) {
      w.fthr[line] = (nb > t.absthr[line]) ? nb : t.absthr[line];
    }
  }
}

void SubbandRatios(PsychoWorkspace& w, double* snr) {
  for (int sb = 0; sb < kSubbands; ++sb) {
    const int lo = kSubbandStride * sb;
    double e = 0.0;
    for (int k = lo; k < lo + kSubbandLines; ++k) e += w.energy[k];
    if (sb < kMinRuleSubbands) {
      double th = kThresholdCeiling;
      for (int k = lo; k < lo + kSubbandLines; ++k) {
        if (w.fthr[k] < th) th = w.fthr[k];
      }
      snr[sb] = 4.342944819 * std::log(e / (kSubbandLines * th));
    } else {
      double th = 0.0;
      for (int k = lo; k < lo + kSubbandLines; ++k) th += w.fthr[k];
      snr[sb] = 4.342944819 * std::log(e / th);
    }
  }
}

}  // namespace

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
