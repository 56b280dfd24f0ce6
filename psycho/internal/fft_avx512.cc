// The transform's fused double stage built for AVX-512 (see psycho/CMakeLists.txt): eight
// lanes per instruction, the operations and order of the baseline pairs, so the same bits (the
// build contracts no multiply and add into one). For stage pairs whose quarter span is a
// multiple of 8, and for span 16 with two groups side by side.
#include <immintrin.h>

#include "psycho/internal/fft_double_stage.h"

namespace quillfen {

void DoubleStageAvx512(const DoubleStageArgs& s, double* re, double* im) {
  typedef double Eight __attribute__((vector_size(64)));
  DoubleStageLanes<Eight>(s, re, im);
}

namespace {

typedef double Eight __attribute__((vector_size(64)));

// Four doubles at `low` in the lower half, four at `high` in the upper: two masked loads (the
// lanes a mask leaves out are not read), and two masked stores.
inline Eight LoadHalves(const double* low, const double* high) {
  return _mm512_mask_loadu_pd(_mm512_maskz_loadu_pd(0x0F, low), 0xF0, high - 4);
}

inline void StoreHalves(double* low, double* high, Eight v) {
  _mm512_mask_storeu_pd(low, 0x0F, v);
  _mm512_mask_storeu_pd(high - 4, 0xF0, v);
}

}  // namespace

void DoubleStageAvx512Span16(const DoubleStageArgs& s, double* re, double* im) {
  // Span 16: quarter span 4, so a group's four points j of one quarter fill half a vector;
  // the groups at g and g + 16 share the vector and the rotation factors.
  constexpr int kSpan = 16;
  constexpr int kQuarter = kSpan / 4;
  const Eight w1r = LoadHalves(s.w1r, s.w1r), w1i = LoadHalves(s.w1i, s.w1i);
  const Eight v1r = LoadHalves(s.w1r + kQuarter, s.w1r + kQuarter);
  const Eight v1i = LoadHalves(s.w1i + kQuarter, s.w1i + kQuarter);
  const Eight w2r = LoadHalves(s.w2r, s.w2r), w2i = LoadHalves(s.w2i, s.w2i);
  for (int g = 0; g < s.n; g += 2 * kSpan) {
    double* r[4];
    double* i[4];
    for (int p = 0; p < 4; ++p) {
      r[p] = re + g + p * kQuarter;
      i[p] = im + g + p * kQuarter;
    }
    Eight xr0 = LoadHalves(r[0], r[0] + kSpan), xi0 = LoadHalves(i[0], i[0] + kSpan);
    Eight xr1 = LoadHalves(r[1], r[1] + kSpan), xi1 = LoadHalves(i[1], i[1] + kSpan);
    Eight xr2 = LoadHalves(r[2], r[2] + kSpan), xi2 = LoadHalves(i[2], i[2] + kSpan);
    Eight xr3 = LoadHalves(r[3], r[3] + kSpan), xi3 = LoadHalves(i[3], i[3] + kSpan);
    ButterflyLanes(xr0, xi0, xr2, xi2, w1r, w1i);
    ButterflyLanes(xr1, xi1, xr3, xi3, v1r, v1i);
    ButterflyLanes(xr0, xi0, xr1, xi1, w2r, w2i);
    ButterflyLanes(xr2, xi2, xr3, xi3, w2r, w2i);
    StoreHalves(r[0], r[0] + kSpan, xr0);
    StoreHalves(i[0], i[0] + kSpan, xi0);
    StoreHalves(r[1], r[1] + kSpan, xr1);
    StoreHalves(i[1], i[1] + kSpan, xi1);
    StoreHalves(r[2], r[2] + kSpan, xr2);
    StoreHalves(i[2], i[2] + kSpan, xi2);
    StoreHalves(r[3], r[3] + kSpan, xr3);
    StoreHalves(i[3], i[3] + kSpan, xi3);
  }
}

}  // namespace quillfen
