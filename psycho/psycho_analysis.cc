#include "psycho/psycho_analysis.h"

#include <cmath>
#include <cstring>

#include "psycho/fft.h"
#include "psycho/masking_level.h"
#include "psycho/psycho_tables.h"
#include "psycho/sin_cos.h"

namespace quillfen {

namespace {

constexpr int kSubbandStride = 16;  // subband sb covers lines 16 sb to 16 sb + 16
constexpr int kSubbandLines = 17;
constexpr int kMinRuleSubbands = 13;  // below: the smallest threshold rules; from here: the sum
constexpr double kThresholdCeiling = 60802371420160.0;

static_assert(kSubbandStride * (kSubbands - 1) + kSubbandLines == kPsyLines,
              "the subbands cover lines 0 to 512");

// Moves the history on by one block, appends the block's new samples and windows the first 1024.
void ShiftAndWindow(const PsychoTables& t, const std::int16_t* in, std::int16_t* psy,
                    PsychoWorkspace& w) {
  std::memmove(psy, psy + kPsyBlockShift, kPsyHistoryKeep * sizeof(std::int16_t));
  std::memcpy(psy + kPsyHistoryKeep, in, kPsyBlockShift * sizeof(std::int16_t));
  for (int j = 0; j < kFftSize; ++j) {
    w.wsamp_r[j] = t.window[j] * psy[j];
    w.wsamp_i[j] = 0.0;
  }
}

// sin and cos, short-cut where the angle is zero (floored lines, cleared history), where the
// library returns exactly x and 1.
inline void SinCosOrZero(double x, double& s, double& c) {
  if (x == 0.0) {
    s = x;
    c = 1.0;
  } else {
    SinCos(x, &s, &c);
  }
}

// Predicts each line from the two previous blocks, stores the current block in its slot and
// measures how far the line strayed from the prediction. r_prev2 and phi_prev2 name the slot that
// r_cur and phi_cur overwrite: each line is read before it is stored.
void Unpredictability(PsychoWorkspace& w, const double* r_prev, const double* r_prev2,
                      const double* phi_prev, const double* phi_prev2, double* r_cur,
                      double* phi_cur) {
  for (int k = 0; k < kPsyLines; ++k) {
    const double rp = 2.0 * r_prev[k] - r_prev2[k];
    const double pp = 2.0 * phi_prev[k] - phi_prev2[k];
    const double rc = std::sqrt(w.energy[k]);
    const double phase = w.phi[k];
    r_cur[k] = rc;
    phi_cur[k] = phase;
    const double d = rc + std::fabs(rp);
    if (d == 0.0) {
      w.c[k] = 0.0;
      continue;
    }
    double s_cur;
    double c_cur;
    SinCosOrZero(phase, s_cur, c_cur);
    // With rp = 0 its products are zeros whose sign the squares below discard: the angle of
    // the prediction does not matter, so it is not computed.
    double s_pred = 0.0;
    double c_pred = 1.0;
    if (rp != 0.0) SinCosOrZero(pp, s_pred, c_pred);
    const double a = rc * c_cur - rp * c_pred;
    const double b = rc * s_cur - rp * s_pred;
    w.c[k] = std::sqrt(a * a + b * b) / d;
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
    w.nb[i] = (t.rnorm[i] != 0.0 && t.numlines[i] != 0) ? w.ecb[i] * w.bc[i] / t.nbDivisor[i] : 0.0;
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
    ShiftAndWindow(t, samples + b * kPsyBlockShift, psy_samples, w);
    FftEnergyPhaseLowerLines(w.wsamp_r, w.wsamp_i, w.energy, w.phi);

    if (model.slot_cur == 0) {
      model.slot_cur = 1;
      model.slot_prev2 = 1;
    } else {
      model.slot_cur = 0;
      model.slot_prev2 = 0;
    }
    model.slot_prev = (model.slot_prev == 0) ? 1 : 0;

    double(*r)[kPsyLines] = model.r[channel];
    double(*phi_sav)[kPsyLines] = model.phi_sav[channel];
    Unpredictability(w, r[model.slot_prev], r[model.slot_prev2], phi_sav[model.slot_prev],
                     phi_sav[model.slot_prev2], r[model.slot_cur], phi_sav[model.slot_cur]);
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
