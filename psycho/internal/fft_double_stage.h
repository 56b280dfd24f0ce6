// The transform's two fused butterfly stages for one vector width (see DoubleStagePairs in
// fft_kernels.h): the baseline build runs it on pairs of doubles, fft_avx.cc on fours,
// fft_avx512.cc on eights on the stage pairs wide enough for them. Every lane does the plain
// IEEE operations of one butterfly position, in the written order, so every width gives the
// same bits.
#ifndef QUILLFEN_PSYCHO_INTERNAL_FFT_DOUBLE_STAGE_H_
#define QUILLFEN_PSYCHO_INTERNAL_FFT_DOUBLE_STAGE_H_

#include <cstring>

#include "psycho/internal/fft_kernels.h"

namespace quillfen {

// Internal linkage: each file that includes this instantiates the loop for its own width and
// instruction set, and no copy built for one set can stand in for another's.
namespace {

template <typename V>
inline V LoadLanes(const double* p) {
  V v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

template <typename V>
inline void StoreLanes(double* p, V v) {
  std::memcpy(p, &v, sizeof v);
}

// One butterfly of a decimation-in-frequency stage: the sum stays at p, the difference times
// the rotation factor goes to q.
template <typename V>
inline void ButterflyLanes(V& pr, V& pi, V& qr, V& qi, V wr, V wi) {
  const V dr = pr - qr;
  const V di = pi - qi;
  pr = pr + qr;
  pi = pi + qi;
  qr = dr * wr - di * wi;
  qi = dr * wi + di * wr;
}

template <typename V>
inline void DoubleStageLanes(const DoubleStageArgs& s, double* re, double* im) {
  constexpr int kLanes = static_cast<int>(sizeof(V) / sizeof(double));
  const int h = s.a / 2;
  const int q = h / 2;
  for (int g = 0; g < s.n; g += s.a) {
    double* r0 = re + g;
    double* i0 = im + g;
    double* r1 = r0 + q;
    double* i1 = i0 + q;
    double* r2 = r0 + h;
    double* i2 = i0 + h;
    double* r3 = r2 + q;
    double* i3 = i2 + q;
    for (int j = 0; j < q; j += kLanes) {
      V xr0 = LoadLanes<V>(r0 + j), xi0 = LoadLanes<V>(i0 + j);
      V xr1 = LoadLanes<V>(r1 + j), xi1 = LoadLanes<V>(i1 + j);
      V xr2 = LoadLanes<V>(r2 + j), xi2 = LoadLanes<V>(i2 + j);
      V xr3 = LoadLanes<V>(r3 + j), xi3 = LoadLanes<V>(i3 + j);
      const V v2r = LoadLanes<V>(s.w2r + j), v2i = LoadLanes<V>(s.w2i + j);
      ButterflyLanes(xr0, xi0, xr2, xi2, LoadLanes<V>(s.w1r + j), LoadLanes<V>(s.w1i + j));
      ButterflyLanes(xr1, xi1, xr3, xi3, LoadLanes<V>(s.w1r + j + q), LoadLanes<V>(s.w1i + j + q));
      ButterflyLanes(xr0, xi0, xr1, xi1, v2r, v2i);
      ButterflyLanes(xr2, xi2, xr3, xi3, v2r, v2i);
      StoreLanes(r0 + j, xr0);
      StoreLanes(i0 + j, xi0);
      StoreLanes(r1 + j, xr1);
      StoreLanes(i1 + j, xi1);
      StoreLanes(r2 + j, xr2);
      StoreLanes(i2 + j, xi2);
      StoreLanes(r3 + j, xr3);
      StoreLanes(i3 + j, xi3);
    }
  }
}

}  // namespace

}  // namespace quillfen

#endif  // QUILLFEN_PSYCHO_INTERNAL_FFT_DOUBLE_STAGE_H_
