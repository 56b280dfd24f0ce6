#include "psycho/internal/analysis_stages.h"

#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "psycho/generated_tables.h"
#include "psycho/internal/spreading_lanes.h"
#include "psycho/internal/unpredictability_kernels.h"
#include "psycho/internal/unpredictability_lanes.h"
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

constexpr SpreadRowsBuild kSpreadBuilds[] = {
    {"pairs", KernelLevel::kSse2, SpreadRowsPairs},
#if defined(QUILLFEN_VECTOR_KERNELS)
    {"avx", KernelLevel::kAvx, SpreadRowsAvx},
#endif
};

constexpr UnpredictabilityKernel kUnpredictabilityBuilds[] = {
    {"pairs", KernelLevel::kSse2, UnpredictabilityPairs},
#if defined(QUILLFEN_VECTOR_KERNELS)
    {"avx", KernelLevel::kAvx, UnpredictabilityAvx},
    {"avx512", KernelLevel::kAvx512, UnpredictabilityAvx512},
#endif
};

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

void SpreadRowsPairs(const PsychoTables& t, const double* grouped_e, const double* grouped_c,
                     double* e, double* ec) {
  SpreadRowsLanes<Pair>(t, grouped_e, grouped_c, e, ec);
}

std::span<const SpreadRowsBuild> SpreadRowsBuilds() { return kSpreadBuilds; }

const SpreadRowsBuild& ChosenSpreadRows() {
  static const SpreadRowsBuild& chosen = PickKernelBuild(SpreadRowsBuilds(), ActiveKernelLevel());
  return chosen;
}

std::span<const UnpredictabilityKernel> UnpredictabilityKernelBuilds() {
  return kUnpredictabilityBuilds;
}

const UnpredictabilityKernel& ChosenUnpredictabilityKernel() {
  static const UnpredictabilityKernel& chosen =
      PickKernelBuild(UnpredictabilityKernelBuilds(), ActiveKernelLevel());
  return chosen;
}

// Predicts each line from the two previous blocks, stores the current block in its slot and
// measures how far the line strayed from the prediction. The predicted phase, twice the last
// one minus the one before, is the phasor u1^2 times the conjugate of u2: the angles are never
// formed, so the arithmetic is + - * / and square roots only, each one IEEE rounding.
void Unpredictability(PsychoWorkspace& w, const PredictionSlots& h) {
  ChosenUnpredictabilityKernel().run(w, h);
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
// side in vector lanes (internal/spreading_lanes.h), which hides the latency of the long chains of
// additions and gives the bits of the sums that skip every zero weight.
void SpreadAndMask(const PsychoTables& t, PsychoWorkspace& w) {
  double e[kSpreadRowsPadded];
  double ec[kSpreadRowsPadded];
  ChosenSpreadRows().rows(t, w.grouped_e, w.grouped_c, e, ec);
  for (int i = 0; i < kPsyPartitionCount; ++i) {
    w.ecb[i] = e[i];
    w.cb[i] = (e[i] != 0.0) ? ec[i] / e[i] : 0.0;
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
