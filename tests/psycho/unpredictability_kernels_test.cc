// Every build of the prediction's line loop against the formulas written out one line at a
// time, bit for bit on every array it writes. The inputs put each special case (a silent line,
// a phase-zero line, a prediction of zero, a negative prediction, tiny and huge magnitudes) in
// every lane position of every vector width.
#include "psycho/internal/unpredictability_kernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "psycho/internal/analysis_stages.h"
#include "psycho/internal/fft.h"
#include "tests/support/kernel_builds.h"

namespace quillfen {

namespace {

struct History {
  double r[2][kPsyLines];
  double ur[2][kPsyLines];
  double ui[2][kPsyLines];
};

struct Expected {
  double c[kPsyLines];
  double r[kPsyLines];
  double ur[kPsyLines];
  double ui[kPsyLines];
};

// The prediction of one block, line by line, as the formulas state it (prev: slot 1, prev2 and
// cur: slot 0).
Expected Direct(const PsychoWorkspace& w, const History& h) {
  Expected e;
  for (int k = 0; k < kPsyLines; ++k) {
    const double rp = 2.0 * h.r[1][k] - h.r[0][k];
    const double u1r = h.ur[1][k], u1i = h.ui[1][k];
    const double u2r = h.ur[0][k], u2i = h.ui[0][k];
    const double rc = std::sqrt(w.energy[k]);
    double a = w.lineRe[k], b = w.lineIm[k];
    if (w.phaseZero[k]) {
      a = rc;
      b = 0.0;
    }
    e.r[k] = rc;
    if (rc == 0.0) {
      e.ur[k] = 1.0;
      e.ui[k] = 0.0;
    } else {
      e.ur[k] = a / rc;
      e.ui[k] = b / rc;
    }
    const double d = rc + std::fabs(rp);
    e.c[k] = 0.0;
    if (d != 0.0) {
      const double s_r = u1r * u1r - u1i * u1i;
      const double s_i = (2.0 * u1r) * u1i;
      const double p_r = s_r * u2r + s_i * u2i;
      const double p_i = s_i * u2r - s_r * u2i;
      const double x = a - rp * p_r;
      const double y = b - rp * p_i;
      e.c[k] = std::sqrt(x * x + y * y) / d;
    }
  }
  return e;
}

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A block and a history of random lines, with line k made special by kind (k + shift) % 8.
void MakeInputs(std::mt19937_64& rng, int shift, PsychoWorkspace& w, History& h) {
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  std::uniform_real_distribution<double> level(-6.0, 12.0);
  for (int k = 0; k < kPsyLines; ++k) {
    const double scale = std::pow(10.0, level(rng));
    w.lineRe[k] = scale * unit(rng);
    w.lineIm[k] = scale * unit(rng);
    w.energy[k] = w.lineRe[k] * w.lineRe[k] + w.lineIm[k] * w.lineIm[k];
    w.phaseZero[k] = false;
    for (int s = 0; s < 2; ++s) {
      h.r[s][k] = scale * std::fabs(unit(rng));
      const double angle = 3.2 * unit(rng);
      h.ur[s][k] = std::cos(angle);
      h.ui[s][k] = std::sin(angle);
    }
    switch ((k + shift) % 8) {
      case 0:  // silent line and silent history: d = 0
        w.energy[k] = 0.0;
        w.phaseZero[k] = true;
        h.r[0][k] = h.r[1][k] = 0.0;
        h.ur[0][k] = h.ur[1][k] = 1.0;
        h.ui[0][k] = h.ui[1][k] = 0.0;
        break;
      case 1:  // floored line: phase zero, energy at the floor
        w.energy[k] = kFftEnergyFloor;
        w.phaseZero[k] = true;
        break;
      case 2:  // silent line after a loud one: rc = 0, d > 0
        w.energy[k] = 0.0;
        w.phaseZero[k] = true;
        break;
      case 3:  // falling magnitude: rp < 0
        h.r[1][k] = h.r[0][k] / 4.0;
        break;
      case 4:  // rp exactly 0 with a loud line
        h.r[1][k] = 1.0;
        h.r[0][k] = 2.0;
        break;
      case 5:  // a magnitude near the bottom of the range
        w.lineRe[k] = 1e-300;
        w.lineIm[k] = -3e-301;
        w.energy[k] = 1e-310;
        break;
      default:
        break;
    }
  }
}

TEST(UnpredictabilityKernels, EveryBuildMatchesTheFormulasBitForBit) {
  ASSERT_EQ(qf_test::KernelOrderProblem(UnpredictabilityKernelBuilds()), "");
  const std::vector<UnpredictabilityKernel> builds =
      qf_test::RunnableBuilds(UnpredictabilityKernelBuilds());
  std::mt19937_64 rng(20261224);
  for (int shift = 0; shift < 8; ++shift) {
    PsychoWorkspace inputs;
    History history;
    MakeInputs(rng, shift, inputs, history);
    const Expected expected = Direct(inputs, history);
    for (const UnpredictabilityKernel& build : builds) {
      SCOPED_TRACE(testing::Message() << build.name << ", shift " << shift);
      PsychoWorkspace w = inputs;
      History h = history;
      build.run(w, {h.r[1], h.ur[1], h.ui[1], h.r[0], h.ur[0], h.ui[0], h.r[0], h.ur[0], h.ui[0]});
      for (int k = 0; k < kPsyLines; ++k) {
        ASSERT_TRUE(SameBits(w.c[k], expected.c[k])) << "c of line " << k;
        ASSERT_TRUE(SameBits(h.r[0][k], expected.r[k])) << "r of line " << k;
        ASSERT_TRUE(SameBits(h.ur[0][k], expected.ur[k])) << "ur of line " << k;
        ASSERT_TRUE(SameBits(h.ui[0][k], expected.ui[k])) << "ui of line " << k;
        // The previous block's slot is only read.
        ASSERT_TRUE(SameBits(h.r[1][k], history.r[1][k])) << "prev r of line " << k;
      }
    }
  }
}

}  // namespace

}  // namespace quillfen
