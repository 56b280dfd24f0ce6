// The inner loops of the analysis filterbank, for subband_filter.cc and, compiled for the AVX
// instruction set, for subband_filter_avx.cc.
//
// Each loop works on independent lanes (window taps, folded columns, subbands) and keeps every
// sum in its written order, so a vectorised build computes the same bits as a scalar one: no
// fused multiply-add (the build sets -ffp-contract=off and AVX alone has none), no reordering.
// The functions have internal linkage, so the two builds of them never meet at link time.
#ifndef QUILLFEN_ENCODER_SUBBAND_FILTER_KERNELS_H_
#define QUILLFEN_ENCODER_SUBBAND_FILTER_KERNELS_H_

#include <cstdint>

#include "encoder/subband_filter.h"

namespace quillfen {

namespace {

// z[i] = x[(i + offset) mod 512] x window[i], taken as the two contiguous runs of the ring.
inline void WindowKernel(const double* x, std::int32_t offset, const double* window, double* z) {
  const int firstRun = kAnalysisWindowLength - offset;
  for (int i = 0; i < firstRun; ++i) z[i] = x[i + offset] * window[i];
  for (int i = firstRun; i < kAnalysisWindowLength; ++i) z[i] = x[i - firstRun] * window[i];
}

// y[k] = 0.0 + z[k] + z[k + 64] + ... + z[k + 448]; then s[i] = sum over ascending k of
// M[i][k] x y[k] from 0.0, with the matrix given column by column (byColumn[k][i] = M[i][k]).
inline void ProductKernel(const double* z, const double (*byColumn)[kSubbands], double* s) {
  double y[kFilterColumns];
  for (int k = 0; k < kFilterColumns; ++k) {
    double sum = 0.0;
    for (int j = 0; j < 8; ++j) sum = sum + z[k + 64 * j];
    y[k] = sum;
  }
  // Sixteen subbands at a time: independent chains of additions keep the adder busy, and
  // their running sums fit the registers.
  constexpr int kBlock = 16;
  for (int i0 = 0; i0 < kSubbands; i0 += kBlock) {
    double acc[kBlock];
    for (int r = 0; r < kBlock; ++r) acc[r] = 0.0;
    for (int k = 0; k < kFilterColumns; ++k) {
      const double* const column = byColumn[k] + i0;
      const double yk = y[k];
      for (int r = 0; r < kBlock; ++r) acc[r] = acc[r] + column[r] * yk;
    }
    for (int r = 0; r < kBlock; ++r) s[i0 + r] = acc[r];
  }
}

}  // namespace

// The same loops built for AVX (subband_filter_avx.cc); call them only where the processor
// and the system support AVX. Present when QUILLFEN_AVX_KERNELS is defined.
void WindowKernelAvx(const double* x, std::int32_t offset, const double* window, double* z);
void ProductKernelAvx(const double* z, const double (*byColumn)[kSubbands], double* s);

}  // namespace quillfen

#endif  // QUILLFEN_ENCODER_SUBBAND_FILTER_KERNELS_H_
