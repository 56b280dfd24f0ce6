#include "psycho/internal/fft.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>

#include "psycho/generated_tables.h"
#include "psycho/internal/fft_double_stage.h"

namespace quillfen {

namespace {

// Everything one size needs, fixed once per process: the rotation factor of every offset of
// every stage, produced by the same recurrence the transform has always run (so each factor has
// the bits it would have had inside the loop), and the bit-reversal permutation. The factors
// start on cache line boundaries, so that a stage's 512-bit loads of them straddle no two lines.
struct FftPlan {
  int n = 0;
  int m = 0;                 // log2 n
  int stageOffset[10] = {};  // stage k's factors start here; it has n >> (k + 1) of them
  alignas(64) double wr[kFftSize] = {};  // the stages use n - 2 entries
  alignas(64) double wi[kFftSize] = {};
  std::uint16_t bitrev[kFftSize] = {};
};

struct FftTables {
  FftPlan planLarge;
  FftPlan planSmall;
  // The build of the kernels this process runs; all give the same bits.
  FftKernels kernels;
};

void MakePlan(int n, int m, int firstEntry, FftPlan& plan) {
  plan.n = n;
  plan.m = m;
  int offset = 0;
  for (int k = 0; k < m - 1; ++k) {
    const int h = (n >> k) / 2;
    const double cs = kFftRotationCos[firstEntry + k];
    const double sn = kFftRotationNegSin[firstEntry + k];
    plan.stageOffset[k] = offset;
    double wr = 1.0;
    double wi = 0.0;
    for (int j = 0; j < h; ++j) {
      plan.wr[offset + j] = wr;
      plan.wi[offset + j] = wi;
      const double next_wr = wr * cs - wi * sn;
      const double next_wi = wi * cs + wr * sn;
      wr = next_wr;
      wi = next_wi;
    }
    offset += h;
  }
  for (int i = 0; i < n; ++i) {
    int reversed = 0;
    for (int b = 0; b < m; ++b) reversed |= ((i >> b) & 1) << (m - 1 - b);
    plan.bitrev[i] = static_cast<std::uint16_t>(reversed);
  }
}

FftTables MakeTables() {
  FftTables t{};
  MakePlan(kFftSize, 10, 0, t.planLarge);
  MakePlan(kFftSizeSmall, 8, kFftRotationSmallStart, t.planSmall);
  t.kernels = ChosenFftKernels();
  return t;
}

// Built on first use by whichever thread comes first; the others wait for it. Never freed.
const FftTables& Tables() {
  static const FftTables tables = MakeTables();
  return tables;
}

DoubleStageArgs StageArgs(const FftPlan& plan, int k) {
  return {plan.n,
          plan.n >> k,
          plan.wr + plan.stageOffset[k],
          plan.wi + plan.stageOffset[k],
          plan.wr + plan.stageOffset[k + 1],
          plan.wi + plan.stageOffset[k + 1]};
}

// Stages 0 to m - 3, two at a time (m - 2 is even for both sizes). Every butterfly of a stage
// touches its own pair, so the order in which a stage visits its pairs changes no result.
void EarlyStages(const FftPlan& plan, double* re, double* im) {
  const FftTables& t = Tables();
  for (int k = 0; k + 1 <= plan.m - 3; k += 2) {
    const DoubleStageArgs args = StageArgs(plan, k);
    (args.a % 32 == 0 ? t.kernels.wideDoubleStage
     : args.a == 16   ? t.kernels.span16DoubleStage
                      : t.kernels.doubleStage)(args, re, im);
  }
}

// Stage m - 2 (span 4) and the span-2 stage for the group of four points at g, which meet no
// other point in these two stages. Leaves the last stage's sums at g and g + 2 and its
// differences at g + 1 and g + 3.
struct FinalGroup {
  double sum0_r, sum0_i, dif0_r, dif0_i;  // positions g, g + 1
  double sum2_r, sum2_i, dif2_r, dif2_i;  // positions g + 2, g + 3
};

inline FinalGroup FinalStages(const FftPlan& plan, const double* re, const double* im, int g) {
  const double* wr = plan.wr + plan.stageOffset[plan.m - 2];
  const double* wi = plan.wi + plan.stageOffset[plan.m - 2];
  double xr0 = re[g], xi0 = im[g], xr1 = re[g + 1], xi1 = im[g + 1];
  double xr2 = re[g + 2], xi2 = im[g + 2], xr3 = re[g + 3], xi3 = im[g + 3];
  ButterflyLanes<double>(xr0, xi0, xr2, xi2, wr[0], wi[0]);
  ButterflyLanes<double>(xr1, xi1, xr3, xi3, wr[1], wi[1]);
  return {xr0 + xr1, xi0 + xi1, xr0 - xr1, xi0 - xi1, xr2 + xr3, xi2 + xi3, xr2 - xr3, xi2 - xi3};
}

static_assert((10 - 2) % 2 == 0 && (8 - 2) % 2 == 0, "the early stages pair up for both sizes");

// Outputs of an even position of the last stage: floored, and phase zero where the floor
// applied.
inline void EvenOutputs(double r, double i, double& energy, bool& phaseZero) {
  const double e = r * r + i * i;
  phaseZero = e <= kFftEnergyFloor;
  energy = phaseZero ? kFftEnergyFloor : e;
}

// Outputs of an odd position of the last stage: no floor; phase zero only at exactly 0.
inline void OddOutputs(double r, double i, double& energy, bool& phaseZero) {
  const double e = r * r + i * i;
  energy = e;
  phaseZero = e == 0.0;
}

}  // namespace

void DoubleStagePairs(const DoubleStageArgs& s, double* re, double* im) {
  typedef double Pair __attribute__((vector_size(16)));
  DoubleStageLanes<Pair>(s, re, im);
}

namespace {

constexpr FftKernels kBuilds[] = {
    {"pairs", KernelLevel::kSse2, DoubleStagePairs, DoubleStagePairs, DoubleStagePairs, nullptr},
#if defined(QUILLFEN_VECTOR_KERNELS)
    {"avx", KernelLevel::kAvx, DoubleStageAvx, DoubleStageAvx, DoubleStageAvx, nullptr},
    {"avx512", KernelLevel::kAvx512, DoubleStageAvx, DoubleStageAvx512, DoubleStageAvx512Span16,
     LowerLinesFinalAvx512},
#endif
};

}  // namespace

std::span<const FftKernels> FftKernelBuilds() { return kBuilds; }

const FftKernels& ChosenFftKernels() {
  static const FftKernels& chosen = PickKernelBuild(FftKernelBuilds(), ActiveKernelLevel());
  return chosen;
}

bool FftEnergyPhase(double* re, double* im, double* energy, bool* phaseZero, int n) {
  if (n != kFftSize && n != kFftSizeSmall) {
    std::printf("Error: Bad FFT Size in subs\n");
    std::fflush(stdout);
    return false;
  }
  const FftTables& tables = Tables();
  const FftPlan* plan = (n == kFftSize) ? &tables.planLarge : &tables.planSmall;

  EarlyStages(*plan, re, im);

  for (int g = 0; g < n; g += 4) {
    const FinalGroup f = FinalStages(*plan, re, im, g);
    re[g] = f.sum0_r;
    im[g] = f.sum0_i;
    re[g + 1] = f.dif0_r;
    im[g + 1] = f.dif0_i;
    re[g + 2] = f.sum2_r;
    im[g + 2] = f.sum2_i;
    re[g + 3] = f.dif2_r;
    im[g + 3] = f.dif2_i;
    EvenOutputs(f.sum0_r, f.sum0_i, energy[g], phaseZero[g]);
    OddOutputs(f.dif0_r, f.dif0_i, energy[g + 1], phaseZero[g + 1]);
    EvenOutputs(f.sum2_r, f.sum2_i, energy[g + 2], phaseZero[g + 2]);
    OddOutputs(f.dif2_r, f.dif2_i, energy[g + 3], phaseZero[g + 3]);
  }

  for (int i = 0; i < n - 1; ++i) {
    const int j = plan->bitrev[i];
    if (i < j) {
      std::swap(re[i], re[j]);
      std::swap(im[i], im[j]);
      std::swap(energy[i], energy[j]);
      std::swap(phaseZero[i], phaseZero[j]);
    }
  }
  return true;
}

void FftEnergyPhaseLowerLines(double* re, double* im, double* lineRe, double* lineIm,
                              double* energy, bool* phaseZero) {
  const FftTables& tables = Tables();
  const FftPlan& plan = tables.planLarge;
  EarlyStages(plan, re, im);

  constexpr int kTop = kFftSize / 2;
  if (tables.kernels.lowerLinesFinal != nullptr) {
    tables.kernels.lowerLinesFinal(re, im, plan.wr + plan.stageOffset[plan.m - 2],
                                   plan.wi + plan.stageOffset[plan.m - 2], plan.bitrev, lineRe,
                                   lineIm, energy, phaseZero);
    // Position 1 of the first group becomes line 512.
    const FinalGroup f = FinalStages(plan, re, im, 0);
    lineRe[kTop] = f.dif0_r;
    lineIm[kTop] = f.dif0_i;
    OddOutputs(f.dif0_r, f.dif0_i, energy[kTop], phaseZero[kTop]);
    return;
  }

  // The even positions of the last stage become lines 0 to 511; position 1 becomes line 512.
  for (int g = 0; g < kFftSize; g += 4) {
    const FinalGroup f = FinalStages(plan, re, im, g);
    const int k0 = plan.bitrev[g];
    const int k2 = plan.bitrev[g + 2];
    lineRe[k0] = f.sum0_r;
    lineIm[k0] = f.sum0_i;
    EvenOutputs(f.sum0_r, f.sum0_i, energy[k0], phaseZero[k0]);
    lineRe[k2] = f.sum2_r;
    lineIm[k2] = f.sum2_i;
    EvenOutputs(f.sum2_r, f.sum2_i, energy[k2], phaseZero[k2]);
    if (g == 0) {
      lineRe[kTop] = f.dif0_r;
      lineIm[kTop] = f.dif0_i;
      OddOutputs(f.dif0_r, f.dif0_i, energy[kTop], phaseZero[kTop]);
    }
  }
}

}  // namespace quillfen
