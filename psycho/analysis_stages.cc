#include "psycho/analysis_stages.h"

#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "psycho/generated_tables.h"
#include "psycho/masking_level.h"
#include "psycho/unpredictability_kernels.h"
#include "psycho/unpredictability_lanes.h"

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

// The correctly rounded square root of each element, as std::sqrt gives it.
Pair SqrtPair(Pair v) {
#if defined(__SSE2__)
  return _mm_sqrt_pd(v);
#else
  return Pair{std::sqrt(v[0]), std::sqrt(v[1])};
#endif
}

void UnpredictabilityPairs(PsychoWorkspace& w, const PredictionSlots& h) {
  UnpredictabilityLanes<Pair, PairMask, SqrtPair>(w, h);
}

UnpredictabilityKernelList MakeUnpredictabilityKernels() {
  static UnpredictabilityKernel builds[2] = {{"pairs", UnpredictabilityPairs}};
  int count = 1;
#if defined(QUILLFEN_PSYCHO_AVX512_KERNELS)
  if (__builtin_cpu_supports("avx512f")) builds[count++] = {"avx512", UnpredictabilityAvx512};
#endif
  return {builds, count};
}

// The build the analysis runs, chosen once per process by whichever thread comes first.
UnpredictabilityKernelFn ChosenUnpredictability() {
  static const UnpredictabilityKernelFn chosen = [] {
    const UnpredictabilityKernelList list = AvailableUnpredictabilityKernels();
    return list.builds[list.count - 1].run;
  }();
  return chosen;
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

UnpredictabilityKernelList AvailableUnpredictabilityKernels() {
  static const UnpredictabilityKernelList list = MakeUnpredictabilityKernels();
  return list;
}

// Predicts each line from the two previous blocks, stores the current block in its slot and
// measures how far the line strayed from the prediction. The predicted phase, twice the last
// one minus the one before, is the phasor u1^2 times the conjugate of u2: the angles are never
// formed, so the arithmetic is + - * / and square roots only, each one IEEE rounding.
void Unpredictability(PsychoWorkspace& w, const PredictionSlots& h) {
  ChosenUnpredictability()(w, h);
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
  static_assert(kSpreadRowGroup == 4, "a group of rows is two pairs");
  for (int g = 0; g < kSpreadRowGroups; ++g) {
    // Rows g4 + 0, 1 in the first pair, rows g4 + 2, 3 in the second: each lane one row's sum.
    Pair e01 = {0.0, 0.0}, e23 = {0.0, 0.0};
    Pair ec01 = {0.0, 0.0}, ec23 = {0.0, 0.0};
    for (int j = t.groupBegin[g]; j < t.groupEnd[g]; ++j) {
      const double* col = t.sByColumn[j] + g * kSpreadRowGroup;
      const Pair s01 = LoadPair(col);
      const Pair s23 = LoadPair(col + 2);
      const Pair ge = {w.grouped_e[j], w.grouped_e[j]};
      const Pair gc = {w.grouped_c[j], w.grouped_c[j]};
      e01 = e01 + s01 * ge;
      e23 = e23 + s23 * ge;
      ec01 = ec01 + s01 * gc;
      ec23 = ec23 + s23 * gc;
    }
    const double e[kSpreadRowGroup] = {e01[0], e01[1], e23[0], e23[1]};
    const double ec[kSpreadRowGroup] = {ec01[0], ec01[1], ec23[0], ec23[1]};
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
