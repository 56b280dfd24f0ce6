// The filterbank's inner loops built for AVX (see encoder/CMakeLists.txt): four doubles per
// instruction, the same operations in the same order as the baseline loops, so the same bits
// (AVX has no fused multiply-add; every product is rounded, then added).
#include <immintrin.h>

#include "encoder/internal/subband_filter_kernels.h"

namespace quillfen {

void WindowKernelAvx(const double* x, std::int32_t offset, const double* window, double* z) {
  // The offset is a multiple of 32, so both runs of the ring are whole groups of four.
  const int firstRun = kAnalysisWindowLength - offset;
  for (int i = 0; i < firstRun; i += 4) {
    _mm256_storeu_pd(z + i,
                     _mm256_mul_pd(_mm256_loadu_pd(x + i + offset), _mm256_loadu_pd(window + i)));
  }
  for (int i = firstRun; i < kAnalysisWindowLength; i += 4) {
    _mm256_storeu_pd(z + i,
                     _mm256_mul_pd(_mm256_loadu_pd(x + i - firstRun), _mm256_loadu_pd(window + i)));
  }
}

void ProductKernelAvx(const double* z, const double (*byColumn)[kSubbands], double* s) {
  // y[k] = 0.0 + z[k] + z[k + 64] + ... + z[k + 448], four columns at a time.
  alignas(32) double y[kFilterColumns];
  for (int k = 0; k < kFilterColumns; k += 4) {
    __m256d sum = _mm256_setzero_pd();
    for (int j = 0; j < 8; ++j) sum = _mm256_add_pd(sum, _mm256_loadu_pd(z + k + 64 * j));
    _mm256_store_pd(y + k, sum);
  }
  // All 32 running sums in eight registers, each taking its terms in ascending k.
  __m256d acc[8];
  for (__m256d& a : acc) a = _mm256_setzero_pd();
  for (int k = 0; k < kFilterColumns; ++k) {
    const __m256d yk = _mm256_broadcast_sd(y + k);
    const double* const column = byColumn[k];
    for (int r = 0; r < 8; ++r) {
      acc[r] = _mm256_add_pd(acc[r], _mm256_mul_pd(_mm256_loadu_pd(column + 4 * r), yk));
    }
  }
  for (int r = 0; r < 8; ++r) _mm256_storeu_pd(s + 4 * r, acc[r]);
}

}  // namespace quillfen
