#include "psycho/internal/fft.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "psycho/internal/fft_kernels.h"
#include "tests/psycho/reference_model.h"
#include "tests/support/kernel_builds.h"

namespace quillfen {

namespace {

constexpr double kPi = 3.141592653589793;

// Doubles indexed by the transform's int positions.
struct Doubles : std::vector<double> {
  Doubles(int n, double v) : std::vector<double>(static_cast<std::size_t>(n), v) {}
  double& operator[](int i) { return data()[i]; }
  const double& operator[](int i) const { return data()[i]; }
};

struct Block {
  Doubles re, im, energy;
  bool phaseZero[kFftSize];
  explicit Block(int n) : re(n, 0.0), im(n, 0.0), energy(n, -1.0) {
    std::fill(std::begin(phaseZero), std::end(phaseZero), true);
  }
  bool Run() {
    return FftEnergyPhase(re.data(), im.data(), energy.data(), phaseZero,
                          static_cast<int>(re.size()));
  }
  // The phase the flag and the spectrum stand for.
  double Phase(int k) const { return phaseZero[k] ? 0.0 : std::atan2(im[k], re[k]); }
};

bool SameBits(const Doubles& a, const Doubles& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

// Deterministic pseudo-random block in [-amp, amp).
Doubles RandomBlock(int n, double amp, unsigned seed) {
  Doubles x(n, 0.0);
  unsigned s = seed * 747796405u + 1u;
  for (double& v : x) {
    s = s * 1664525u + 1013904223u;
    v = amp * ((s >> 8) * (2.0 / 16777216.0) - 1.0);
  }
  return x;
}

struct SizeCase {
  int n;
  unsigned seed;
  bool complex_input;
};

class FftAgainstDft : public testing::TestWithParam<SizeCase> {};

// The complex spectrum against a DFT summed directly (exact angles, reduced index), and the
// energy and phase against that spectrum wherever the floor does not apply.
TEST_P(FftAgainstDft, MatchesDirectTransform) {
  const SizeCase c = GetParam();
  const int n = c.n;
  Block b(n);
  b.re = RandomBlock(n, 20000.0, c.seed);
  if (c.complex_input) b.im = RandomBlock(n, 20000.0, c.seed + 100);
  const Doubles in_re = b.re;
  const Doubles in_im = b.im;
  ASSERT_TRUE(b.Run());

  double scale = 0.0;
  for (int i = 0; i < n; ++i) scale += std::fabs(in_re[i]) + std::fabs(in_im[i]);
  for (int k = 0; k < n; ++k) {
    long double sr = 0.0L;
    long double si = 0.0L;
    for (int t = 0; t < n; ++t) {
      const long double ang = -2.0L * 3.14159265358979323846L * ((1LL * t * k) % n) / n;
      sr += in_re[t] * std::cos(ang) - in_im[t] * std::sin(ang);
      si += in_re[t] * std::sin(ang) + in_im[t] * std::cos(ang);
    }
    ASSERT_NEAR(b.re[k], static_cast<double>(sr), 1e-12 * scale) << "line " << k;
    ASSERT_NEAR(b.im[k], static_cast<double>(si), 1e-12 * scale) << "line " << k;
    const double e = b.re[k] * b.re[k] + b.im[k] * b.im[k];
    if (e > kFftEnergyFloor) {
      ASSERT_EQ(b.energy[k], e) << "line " << k;
      ASSERT_FALSE(b.phaseZero[k]) << "line " << k;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, FftAgainstDft,
                         testing::Values(SizeCase{1024, 1, false}, SizeCase{1024, 2, true},
                                         SizeCase{256, 3, false}, SizeCase{256, 4, true}),
                         [](const testing::TestParamInfo<SizeCase>& p) {
                           std::string name = "N";
                           name += std::to_string(p.param.n);
                           name += p.param.complex_input ? "Complex" : "Real";
                           return name;
                         });

// Every output bit against the transform written out step by step, offset loop outside; the
// flag marks exactly the lines whose phase the text sets to 0.
TEST(Fft, SameBitsAsStepByStepTransform) {
  for (int n : {1024, 256}) {
    for (unsigned seed = 1; seed <= 6; ++seed) {
      Block fast(n);
      fast.re = RandomBlock(n, seed * 5000.0, seed);
      if (seed % 2 == 0) fast.im = RandomBlock(n, 3000.0, seed + 50);
      if (seed == 6) {  // most lines on the floor
        std::fill(fast.re.begin(), fast.re.end(), 0.0);
        std::fill(fast.im.begin(), fast.im.end(), 0.0);
        fast.re[0] = 0.01;
        fast.re[2] = 0.01;
      }
      Block ref = fast;
      Doubles phi(n, 0.0);
      ASSERT_TRUE(fast.Run());
      ReferenceFft(ref.re.data(), ref.im.data(), ref.energy.data(), phi.data(), ref.phaseZero, n);
      EXPECT_TRUE(SameBits(fast.re, ref.re)) << n << " " << seed;
      EXPECT_TRUE(SameBits(fast.im, ref.im)) << n << " " << seed;
      EXPECT_TRUE(SameBits(fast.energy, ref.energy)) << n << " " << seed;
      for (int k = 0; k < n; ++k) {
        ASSERT_EQ(fast.phaseZero[k], ref.phaseZero[k]) << n << " " << seed << " line " << k;
      }
    }
  }
}

// Blocks whose outputs are exact: zeros, constants, and an impulse whose energy is exactly
// the floor (sqrt(0.0005) squares to 0.0005 in double) or just above it.
struct ExactCase {
  std::string name;
  int n;
  double value;  // every sample, or the impulse at sample 0
  bool impulse;
};

class FftExact : public testing::TestWithParam<ExactCase> {};

TEST_P(FftExact, Outputs) {
  const ExactCase c = GetParam();
  const int n = c.n;
  const int half = n / 2;
  Block b(n);
  if (c.impulse) {
    b.re[0] = c.value;
  } else {
    for (double& v : b.re) v = c.value;
  }
  ASSERT_TRUE(b.Run());
  for (int k = 0; k < n; ++k) {
    double want_e;
    double want_abs_phase;
    if (c.impulse) {
      // Every line is c.value + 0i.
      const double e = c.value * c.value;
      const bool floored = k < half && e <= kFftEnergyFloor;
      want_e = floored ? kFftEnergyFloor : e;
      want_abs_phase = (floored || c.value > 0.0) ? 0.0 : kPi;
    } else if (k == 0) {
      want_e = (n * c.value) * (n * c.value);
      want_abs_phase = (c.value < 0.0) ? kPi : 0.0;
      if (want_e <= kFftEnergyFloor) {
        want_e = kFftEnergyFloor;
        want_abs_phase = 0.0;
      }
    } else {
      want_e = (k < half) ? kFftEnergyFloor : 0.0;
      want_abs_phase = 0.0;
    }
    ASSERT_EQ(b.energy[k], want_e) << "line " << k;
    ASSERT_EQ(std::fabs(b.Phase(k)), want_abs_phase) << "line " << k;
  }
}

const double kRootFloor = std::sqrt(0.0005);

INSTANTIATE_TEST_SUITE_P(
    Blocks, FftExact,
    testing::Values(ExactCase{"Zero1024", 1024, 0.0, false}, ExactCase{"Zero256", 256, 0.0, false},
                    ExactCase{"Positive1024", 1024, 0.75, false},
                    ExactCase{"Negative1024", 1024, -3.0, false},
                    ExactCase{"Negative256", 256, -1000.0, false},
                    ExactCase{"FloorAtEquality", 1024, -kRootFloor, true},
                    ExactCase{"JustAboveFloor", 1024, -std::nextafter(kRootFloor, 1.0), true},
                    ExactCase{"FloorAtEquality256", 256, -kRootFloor, true}),
    [](const testing::TestParamInfo<ExactCase>& p) { return p.param.name; });

TEST(Fft, FloorImpulseSquaresExactly) {
  ASSERT_EQ(kRootFloor * kRootFloor, kFftEnergyFloor);
  const double above = std::nextafter(kRootFloor, 1.0);
  ASSERT_GT(above * above, kFftEnergyFloor);
}

// A real block gives line k and line n - k the same energy, where the floor lifts neither.
TEST(Fft, RealInputIsMirrorSymmetric) {
  Block b(1024);
  b.re = RandomBlock(1024, 1000.0, 9);
  ASSERT_TRUE(b.Run());
  for (int k = 1; k < 512; ++k) {
    ASSERT_NEAR(b.energy[k], b.energy[1024 - k], 1e-9 * b.energy[k]) << "line " << k;
    ASSERT_NEAR(b.Phase(k), -b.Phase(1024 - k), 1e-9) << "line " << k;
  }
}

// The analysis' path gives lines 0 to 512 with the very bits of the full transform.
TEST(Fft, LowerLinesMatchFullTransform) {
  for (unsigned seed = 1; seed <= 8; ++seed) {
    Block full(1024);
    full.re = RandomBlock(1024, seed == 8 ? 0.01 : 30000.0, seed);
    std::vector<double> re = full.re;
    std::vector<double> im(1024, 0.0);
    std::vector<double> line_re(513), line_im(513), energy(513);
    bool phase_zero[513];
    ASSERT_TRUE(full.Run());
    FftEnergyPhaseLowerLines(re.data(), im.data(), line_re.data(), line_im.data(), energy.data(),
                             phase_zero);
    EXPECT_EQ(std::memcmp(energy.data(), full.energy.data(), 513 * sizeof(double)), 0) << seed;
    EXPECT_EQ(std::memcmp(line_re.data(), full.re.data(), 513 * sizeof(double)), 0) << seed;
    EXPECT_EQ(std::memcmp(line_im.data(), full.im.data(), 513 * sizeof(double)), 0) << seed;
    EXPECT_TRUE(std::equal(phase_zero, phase_zero + 513, full.phaseZero)) << seed;
  }
}

// Every build of the double stage that runs at this process's kernel level gives the bits of
// the SSE2 pairs, at every stage pair of both sizes: its stage for any span, and where it has
// them, its stages for spans that are multiples of 32 and for span 16 (the transform itself
// runs the build of the level).
TEST(Fft, DoubleStageBuildsAgree) {
  ASSERT_EQ(qf_test::KernelOrderProblem(FftKernelBuilds()), "");
  const std::vector<FftKernels> builds = qf_test::RunnableBuilds(FftKernelBuilds());
  for (int n : {1024, 256}) {
    for (int a = n; a >= 16; a /= 4) {
      const Doubles w1r = RandomBlock(a / 2, 1.0, 1), w1i = RandomBlock(a / 2, 1.0, 2);
      const Doubles w2r = RandomBlock(a / 4, 1.0, 3), w2i = RandomBlock(a / 4, 1.0, 4);
      const DoubleStageArgs args = {n, a, w1r.data(), w1i.data(), w2r.data(), w2i.data()};
      Doubles re = RandomBlock(n, 30000.0, 5), im = RandomBlock(n, 30000.0, 6);
      DoubleStagePairs(args, re.data(), im.data());
      for (const FftKernels& build : builds) {
        const std::pair<const char*, DoubleStageFn> stages[] = {
            {"any span", build.doubleStage},
            {"spans of 32", a % 32 == 0 ? build.wideDoubleStage : nullptr},
            {"span 16", a == 16 ? build.span16DoubleStage : nullptr}};
        for (const auto& [what, stage] : stages) {
          if (stage == nullptr) continue;
          Doubles re2 = RandomBlock(n, 30000.0, 5), im2 = RandomBlock(n, 30000.0, 6);
          stage(args, re2.data(), im2.data());
          EXPECT_TRUE(SameBits(re, re2)) << build.name << " " << what << ": " << n << " " << a;
          EXPECT_TRUE(SameBits(im, im2)) << build.name << " " << what << ": " << n << " " << a;
        }
      }
    }
  }
}

TEST(Fft, BadSizeIsRefusedAndTouchesNothing) {
  for (int n : {0, 512, 2048, -1024, 1023}) {
    Doubles re(2048, 1.5), im(2048, 2.5), energy(2048, 3.5);
    bool phase_zero[2048];
    std::fill(std::begin(phase_zero), std::end(phase_zero), true);
    testing::internal::CaptureStdout();
    const bool ok = FftEnergyPhase(re.data(), im.data(), energy.data(), phase_zero, n);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error: Bad FFT Size in subs\n");
    EXPECT_FALSE(ok) << n;
    for (int i = 0; i < 2048; ++i) {
      ASSERT_EQ(re[i], 1.5);
      ASSERT_EQ(im[i], 2.5);
      ASSERT_EQ(energy[i], 3.5);
      ASSERT_TRUE(phase_zero[i]);
    }
  }
}

}  // namespace

}  // namespace quillfen
