#include "psycho/analysis_stages.h"

#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "psycho/generated_tables.h"
#include "psycho/masking_level.h"

namespace quillfen {

namespace {

constexpr int kSubbandStride = 16;  // subband sb covers lines 16 sb to 16 sb + 16
constexpr int kSubbandLines = 17;
constexpr int kMinRuleSubbands = 13;  // below: the smallest threshold rules; from here: the sum
constexpr double kThresholdCeiling = 60802371420160.0;

static_assert(kSubbandStride * (kSubbands - 1) + kSubbandLines == kPsyLines,
              "the subbands cover lines 0 to 512");

// Two neighbouring doubles in one vector register; every operation on it is the plain IEEE
// operation on each element, so a pair of lines gets the bits of two scalar passes.
typedef double Pair __attribute__((vector_size(16)));
typedef long long PairMask __attribute__((vector_size(16)));  // all ones or all zeros per lane

inline Pair LoadPair(const double* p) {
  Pair v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

inline void StorePair(double* p, Pair v) { std::memcpy(p, &v, sizeof v); }

// The correctly rounded square root of each element, as std::sqrt gives it.
inline Pair Sqrt(Pair v) {
#if defined(__SSE2__)
  return _mm_sqrt_pd(v);
#else
  return Pair{std::sqrt(v[0]), std::sqrt(v[1])};
#endif
}

// |v| of each element: the sign bit cleared, as std::fabs does.
inline Pair Abs(Pair v) {
  const PairMask magnitude = {0x7fffffffffffffffLL, 0x7fffffffffffffffLL};
  return reinterpret_cast<Pair>(reinterpret_cast<PairMask>(v) & magnitude);
}

}  // namespace

// Moves the history on by one block, appends the block's new samples and windows the first 1024.
void ShiftAndWindow(const std::int16_t* in, std::int16_t* psy, PsychoWorkspace& w) {
  std::memmove(psy, psy + kPsyBlockShift, kPsyHistoryKeep * sizeof(std::int16_t));
  std::memcpy(psy + kPsyHistoryKeep, in, kPsyBlockShift * sizeof(std::int16_t));
  for (int j = 0; j < kFftSize; ++j) {
    w.wsamp_r[j] = kModelWindow[j] * psy[j];
    w.wsamp_i[j] = 0.0;
  }
}

// Predicts each line from the two previous blocks, stores the current block in its slot and
// measures how far the line strayed from the prediction. The predicted phase, twice the last
// one minus the one before, is the phasor u1^2 times the conjugate of u2: the angles are never
// formed, so the arithmetic is + - * / and square roots only, each one IEEE rounding.
void Unpredictability(PsychoWorkspace& w, const PredictionSlots& h) {
  // The new magnitudes and phasors go to the workspace first and into their slot after the
  // loop: the slot is prev2's, so no line's store can reach a read, and the loop runs over
  // arrays that do not overlap.
  int k = 0;
  for (; k + 1 < kPsyLines; k += 2) {
    const Pair rp = Pair{2.0, 2.0} * LoadPair(h.rPrev + k) - LoadPair(h.rPrev2 + k);
    const Pair u1r = LoadPair(h.urPrev + k);
    const Pair u1i = LoadPair(h.uiPrev + k);
    const Pair u2r = LoadPair(h.urPrev2 + k);
    const Pair u2i = LoadPair(h.uiPrev2 + k);
    const Pair rc = Sqrt(LoadPair(w.energy + k));
    const PairMask zero_phase = {w.phaseZero[k] ? -1 : 0, w.phaseZero[k + 1] ? -1 : 0};
    const Pair zero = {0.0, 0.0};
    const Pair a = zero_phase ? rc : LoadPair(w.lineRe + k);
    const Pair b = zero_phase ? zero : LoadPair(w.lineIm + k);
    StorePair(w.rNew + k, rc);
    // Both sides of each select are computed, with the bits the branch would have given; a
    // division by zero on the side not taken raises no trap.
    const PairMask silent = rc == zero;
    StorePair(w.urNew + k, silent ? Pair{1.0, 1.0} : a / rc);
    StorePair(w.uiNew + k, silent ? zero : b / rc);
    const Pair d = rc + Abs(rp);
    const Pair sr = u1r * u1r - u1i * u1i;
    const Pair si = (Pair{2.0, 2.0} * u1r) * u1i;
    const Pair pr = sr * u2r + si * u2i;
    const Pair pi = si * u2r - sr * u2i;
    const Pair x = a - rp * pr;
    const Pair y = b - rp * pi;
    StorePair(w.c + k, (d != zero) ? Sqrt(x * x + y * y) / d : zero);
  }
  for (; k < kPsyLines; ++k) {
    const double rp = 2.0 * h.rPrev[k] - h.rPrev2[k];
    const double u1r = h.urPrev[k];
    const double u1i = h.uiPrev[k];
    const double u2r = h.urPrev2[k];
    const double u2i = h.uiPrev2[k];
    const double rc = std::sqrt(w.energy[k]);
    const double a = w.phaseZero[k] ? rc : w.lineRe[k];
    const double b = w.phaseZero[k] ? 0.0 : w.lineIm[k];
    w.rNew[k] = rc;
    w.urNew[k] = (rc == 0.0) ? 1.0 : a / rc;
    w.uiNew[k] = (rc == 0.0) ? 0.0 : b / rc;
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
  std::memcpy(h.rCur, w.rNew, sizeof w.rNew);
  std::memcpy(h.urCur, w.urNew, sizeof w.urNew);
  std::memcpy(h.uiCur, w.uiNew, sizeof w.uiNew);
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

}  // namespace quillfen
