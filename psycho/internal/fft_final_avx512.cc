// The analysis' last two transform stages for lines 0 to 511, built for AVX-512 (see
// psycho/CMakeLists.txt): eight groups of four points per instruction, each lane doing the
// operations of one group in the order of the scalar loop (fft.cc), so the same bits (the build
// contracts no multiply and add into one).
//
// Lines k and k + 256 (k < 256) are the even positions 4m and 4m + 2 of the group m whose
// 4m is the bit reversal of k: so eight consecutive lines take eight groups, whose points are
// loaded four at a time and transposed into one vector per point.
#include <immintrin.h>

#include "psycho/internal/fft.h"
#include "psycho/internal/fft_double_stage.h"

// The unmasked forms of this compiler's 512-bit shuffles pass an undefined placeholder vector as
// the masked-off source, which -Wuninitialized reports once they are inlined; no lane of it is
// ever selected.
#pragma GCC diagnostic ignored "-Wuninitialized"

namespace quillfen {

namespace {

struct Lanes {
  __m512d r0, r1, r2, r3;  // point g + j of each lane's group, real part
  __m512d i0, i1, i2, i3;  // imaginary part
};

// Four doubles at `low` in the lower half, four at `high` in the upper: two masked loads (the
// lanes a mask leaves out are not read).
inline __m512d Rows(const double* low, const double* high) {
  return _mm512_mask_loadu_pd(_mm512_maskz_loadu_pd(0x0F, low), 0xF0, high - 4);
}

// Point j of eight groups from the groups' four points each: an 8 x 4 transpose.
inline void Transpose(const double* base, const int* g, __m512d& p0, __m512d& p1, __m512d& p2,
                      __m512d& p3) {
  const __m512d z0 = Rows(base + g[0], base + g[4]);
  const __m512d z1 = Rows(base + g[1], base + g[5]);
  const __m512d z2 = Rows(base + g[2], base + g[6]);
  const __m512d z3 = Rows(base + g[3], base + g[7]);
  // t0: point 0 and 2 of groups 0, 1 (then 4, 5); t1: points 1 and 3; t2, t3: groups 2, 3, 6, 7.
  const __m512d t0 = _mm512_unpacklo_pd(z0, z1);
  const __m512d t1 = _mm512_unpackhi_pd(z0, z1);
  const __m512d t2 = _mm512_unpacklo_pd(z2, z3);
  const __m512d t3 = _mm512_unpackhi_pd(z2, z3);
  const __m512i even = _mm512_set_epi64(13, 12, 5, 4, 9, 8, 1, 0);
  const __m512i odd = _mm512_set_epi64(15, 14, 7, 6, 11, 10, 3, 2);
  p0 = _mm512_permutex2var_pd(t0, even, t2);
  p2 = _mm512_permutex2var_pd(t0, odd, t2);
  p1 = _mm512_permutex2var_pd(t1, even, t3);
  p3 = _mm512_permutex2var_pd(t1, odd, t3);
}

// One butterfly of a decimation-in-frequency stage, as Butterfly in fft.cc.
inline void ButterflyLanes(__m512d& pr, __m512d& pi, __m512d& qr, __m512d& qi, __m512d wr,
                           __m512d wi) {
  const __m512d dr = _mm512_sub_pd(pr, qr);
  const __m512d di = _mm512_sub_pd(pi, qi);
  pr = _mm512_add_pd(pr, qr);
  pi = _mm512_add_pd(pi, qi);
  qr = _mm512_sub_pd(_mm512_mul_pd(dr, wr), _mm512_mul_pd(di, wi));
  qi = _mm512_add_pd(_mm512_mul_pd(dr, wi), _mm512_mul_pd(di, wr));
}

// The outputs of an even position: floored energy and the phase-zero flag, as EvenOutputs.
inline void EvenOutputsLanes(__m512d r, __m512d i, double* lineRe, double* lineIm, double* energy,
                             bool* phaseZero) {
  const __m512d e = _mm512_add_pd(_mm512_mul_pd(r, r), _mm512_mul_pd(i, i));
  const __m512d floor = _mm512_set1_pd(kFftEnergyFloor);
  const __mmask8 zero = _mm512_cmp_pd_mask(e, floor, _CMP_LE_OQ);
  _mm512_storeu_pd(lineRe, r);
  _mm512_storeu_pd(lineIm, i);
  _mm512_storeu_pd(energy, _mm512_mask_blend_pd(zero, e, floor));
  for (int l = 0; l < 8; ++l) phaseZero[l] = ((zero >> l) & 1) != 0;
}

}  // namespace

void LowerLinesFinalAvx512(const double* re, const double* im, const double* wr, const double* wi,
                           const std::uint16_t* bitrev, double* lineRe, double* lineIm,
                           double* energy, bool* phaseZero) {
  constexpr int kHalf = kFftSize / 4;  // lines 0 to 255, and 256 to 511
  const __m512d w0r = _mm512_set1_pd(wr[0]), w0i = _mm512_set1_pd(wi[0]);
  const __m512d w1r = _mm512_set1_pd(wr[1]), w1i = _mm512_set1_pd(wi[1]);
  for (int k = 0; k < kHalf; k += 8) {
    int g[8];
    for (int l = 0; l < 8; ++l) g[l] = bitrev[k + l];
    Lanes x;
    Transpose(re, g, x.r0, x.r1, x.r2, x.r3);
    Transpose(im, g, x.i0, x.i1, x.i2, x.i3);
    ButterflyLanes(x.r0, x.i0, x.r2, x.i2, w0r, w0i);
    ButterflyLanes(x.r1, x.i1, x.r3, x.i3, w1r, w1i);
    EvenOutputsLanes(_mm512_add_pd(x.r0, x.r1), _mm512_add_pd(x.i0, x.i1), lineRe + k, lineIm + k,
                     energy + k, phaseZero + k);
    EvenOutputsLanes(_mm512_add_pd(x.r2, x.r3), _mm512_add_pd(x.i2, x.i3), lineRe + kHalf + k,
                     lineIm + kHalf + k, energy + kHalf + k, phaseZero + kHalf + k);
  }
}

}  // namespace quillfen
