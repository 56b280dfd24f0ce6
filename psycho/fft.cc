#include "psycho/fft.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <utility>

namespace {

// The model has always taken pi as this 15-digit decimal; the rotations depend on it.
constexpr double kFftPi = 3.14159265358979;

// `fft_rotation`: the unit rotation of each stage, cos(theta) and -sin(theta). Entries 0 to 9
// serve N = 1024 (theta = pi / 2^(9 - k), the rotation by 2 pi / (1024 >> k)), entries 10 to 17
// serve N = 256 (theta = pi / 2^(7 - k)).
constexpr int kRotationEntries = 18;
constexpr int kSmallSetStart = 10;

struct FftRotation {
  double cos_theta[kRotationEntries];
  double neg_sin_theta[kRotationEntries];
};

// Everything one size needs, fixed once per process: the rotation factor of every offset of
// every stage, produced by the same recurrence the transform has always run (so each factor has
// the bits it would have had inside the loop), and the bit-reversal permutation.
struct FftPlan {
  int n = 0;
  int m = 0;                    // log2 n
  int stage_offset[10] = {};    // stage k's factors start here; it has n >> (k + 1) of them
  double wr[kFftSize] = {};     // the stages use n - 2 entries
  double wi[kFftSize] = {};
  std::uint16_t bitrev[kFftSize] = {};
};

struct FftTables {
  FftRotation rotation;
  FftPlan plan_large;
  FftPlan plan_small;
};

FftRotation MakeRotation() {
  FftRotation rot{};
  for (int k = 0; k < kSmallSetStart; ++k) {
    const double theta = kFftPi / static_cast<double>(1 << (9 - k));
    rot.cos_theta[k] = std::cos(theta);
    rot.neg_sin_theta[k] = -std::sin(theta);
  }
  for (int k = 0; k < kRotationEntries - kSmallSetStart; ++k) {
    const double theta = kFftPi / static_cast<double>(1 << (7 - k));
    rot.cos_theta[kSmallSetStart + k] = std::cos(theta);
    rot.neg_sin_theta[kSmallSetStart + k] = -std::sin(theta);
  }
  return rot;
}

void MakePlan(const FftRotation& rot, int n, int m, int first_entry, FftPlan& plan) {
  plan.n = n;
  plan.m = m;
  int offset = 0;
  for (int k = 0; k < m - 1; ++k) {
    const int h = (n >> k) / 2;
    const double cs = rot.cos_theta[first_entry + k];
    const double sn = rot.neg_sin_theta[first_entry + k];
    plan.stage_offset[k] = offset;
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
  t.rotation = MakeRotation();
  MakePlan(t.rotation, kFftSize, 10, 0, t.plan_large);
  MakePlan(t.rotation, kFftSizeSmall, 8, kSmallSetStart, t.plan_small);
  return t;
}

// Built on first use by whichever thread comes first; the others wait for it. Never freed.
const FftTables& Tables() {
  static const FftTables tables = MakeTables();
  return tables;
}

// Stages 0 to m - 2. Every butterfly of a stage touches its own pair, so walking the groups in
// the outer loop (contiguous inner loop) computes each element exactly as the offset-major order.
void ButterflyStages(const FftPlan& plan, double* re, double* im) {
  const int n = plan.n;
  for (int k = 0; k < plan.m - 1; ++k) {
    const int a = n >> k;
    const int h = a / 2;
    const double* wr = plan.wr + plan.stage_offset[k];
    const double* wi = plan.wi + plan.stage_offset[k];
    for (int g = 0; g < n; g += a) {
      double* __restrict pr = re + g;
      double* __restrict pi = im + g;
      double* __restrict qr = re + g + h;
      double* __restrict qi = im + g + h;
      for (int j = 0; j < h; ++j) {
        const double dr = pr[j] - qr[j];
        const double di = pi[j] - qi[j];
        pr[j] = pr[j] + qr[j];
        pi[j] = pi[j] + qi[j];
        qr[j] = dr * wr[j] - di * wi[j];
        qi[j] = dr * wi[j] + di * wr[j];
      }
    }
  }
}

// Outputs of an even position of the last stage: floored.
inline void EvenOutputs(double r, double i, double& energy, double& phase) {
  const double e = r * r + i * i;
  if (e <= kFftEnergyFloor) {
    energy = kFftEnergyFloor;
    phase = 0.0;
  } else {
    energy = e;
    phase = std::atan2(i, r);
  }
}

// Outputs of an odd position of the last stage: no floor.
inline void OddOutputs(double r, double i, double& energy, double& phase) {
  const double e = r * r + i * i;
  energy = e;
  phase = (e == 0.0) ? 0.0 : std::atan2(i, r);
}

}  // namespace

bool FftEnergyPhase(double* re, double* im, double* energy, double* phase, int n) {
  if (n != kFftSize && n != kFftSizeSmall) {
    std::printf("Error: Bad FFT Size in subs\n");
    std::fflush(stdout);
    return false;
  }
  const FftTables& tables = Tables();
  const FftPlan* plan = (n == kFftSize) ? &tables.plan_large : &tables.plan_small;

  ButterflyStages(*plan, re, im);

  for (int p = 0; p < n; p += 2) {
    const double sr = re[p] + re[p + 1];
    const double si = im[p] + im[p + 1];
    const double dr = re[p] - re[p + 1];
    const double di = im[p] - im[p + 1];
    re[p] = sr;
    im[p] = si;
    re[p + 1] = dr;
    im[p + 1] = di;
    EvenOutputs(sr, si, energy[p], phase[p]);
    OddOutputs(dr, di, energy[p + 1], phase[p + 1]);
  }

  for (int i = 0; i < n - 1; ++i) {
    const int j = plan->bitrev[i];
    if (i < j) {
      std::swap(re[i], re[j]);
      std::swap(im[i], im[j]);
      std::swap(energy[i], energy[j]);
      std::swap(phase[i], phase[j]);
    }
  }
  return true;
}

void FftEnergyPhaseLowerLines(double* re, double* im, double* energy, double* phase) {
  const FftPlan& plan = Tables().plan_large;
  ButterflyStages(plan, re, im);

  // The even positions of the last stage become lines 0 to 511; position 1 becomes line 512.
  for (int p = 0; p < kFftSize; p += 2) {
    const int line = plan.bitrev[p];
    EvenOutputs(re[p] + re[p + 1], im[p] + im[p + 1], energy[line], phase[line]);
  }
  OddOutputs(re[0] - re[1], im[0] - im[1], energy[kFftSize / 2], phase[kFftSize / 2]);
}
