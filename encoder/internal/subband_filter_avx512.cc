// The filterbank's inner loops built for AVX-512 (see encoder/CMakeLists.txt): eight
// doubles per instruction, the same operations in the same order as the portable loops, so
// the same bits (every product is rounded, then added: the build does not contract them).
#include <immintrin.h>

#include "encoder/internal/subband_filter_kernels.h"

namespace quillfen {

void ShiftInKernelAvx512(const std::int16_t* in, double* block) {
  // Four samples at a time, widened exactly to doubles, scaled (by a power of two: exact) and
  // stored in reverse order. 256-bit steps: the 512-bit conversions gain nothing on 32 values.
  const __m256d scale = _mm256_set1_pd(kSampleScale);
  for (int g = 0; g < kSamplesPerBlock; g += 4) {
    const __m128i samples = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + g));
    const __m256d values = _mm256_mul_pd(_mm256_cvtepi32_pd(_mm_cvtepi16_epi32(samples)), scale);
    _mm256_storeu_pd(block + kSamplesPerBlock - 4 - g, _mm256_permute4x64_pd(values, 0x1B));
  }
}

void WindowKernelAvx512(const double* x, std::int32_t offset, const double* window, double* z) {
  // The offset is a multiple of 32, so both runs of the ring are whole groups of eight.
  const int firstRun = kAnalysisWindowLength - offset;
  for (int i = 0; i < firstRun; i += 8) {
    _mm512_storeu_pd(z + i,
                     _mm512_mul_pd(_mm512_loadu_pd(x + i + offset), _mm512_loadu_pd(window + i)));
  }
  for (int i = firstRun; i < kAnalysisWindowLength; i += 8) {
    _mm512_storeu_pd(z + i,
                     _mm512_mul_pd(_mm512_loadu_pd(x + i - firstRun), _mm512_loadu_pd(window + i)));
  }
}

namespace {

// s[i] = sum over ascending k of M[i][k] x y[k], from 0.0.
inline void Matrix(const double* y, const double (*byColumn)[kSubbands], double* s) {
  // All 32 running sums in four registers, each taking its terms in ascending k.
  __m512d acc[4];
  for (__m512d& a : acc) a = _mm512_setzero_pd();
  for (int k = 0; k < kFilterColumns; ++k) {
    const __m512d yk = _mm512_set1_pd(y[k]);
    const double* const column = byColumn[k];
    for (int r = 0; r < 4; ++r) {
      acc[r] = _mm512_add_pd(acc[r], _mm512_mul_pd(_mm512_loadu_pd(column + 8 * r), yk));
    }
  }
  for (int r = 0; r < 4; ++r) _mm512_storeu_pd(s + 8 * r, acc[r]);
}

}  // namespace

void ProductKernelAvx512(const double* z, const double (*byColumn)[kSubbands], double* s) {
  // y[k] = 0.0 + z[k] + z[k + 64] + ... + z[k + 448], eight columns at a time.
  alignas(64) double y[kFilterColumns];
  for (int k = 0; k < kFilterColumns; k += 8) {
    __m512d sum = _mm512_setzero_pd();
    for (int j = 0; j < 8; ++j) sum = _mm512_add_pd(sum, _mm512_loadu_pd(z + k + 64 * j));
    _mm512_store_pd(y + k, sum);
  }
  Matrix(y, byColumn, s);
}

void WindowProductKernelAvx512(const double* x, std::int32_t offset, const double* window,
                               const double (*byColumn)[kSubbands], double* s) {
  // y[k] = 0.0 + z[k] + z[k + 64] + ... with z[i] = x[(i + offset) mod 512] x window[i], each
  // product rounded before it is added, as window then product give it. Eight values of z at
  // i, a multiple of 8, lie in one run of the ring (the offset is a multiple of 32).
  alignas(64) double y[kFilterColumns];
  for (int k = 0; k < kFilterColumns; k += 8) {
    __m512d sum = _mm512_setzero_pd();
    for (int j = 0; j < 8; ++j) {
      const int i = k + 64 * j;
      const __m512d z =
          _mm512_mul_pd(_mm512_loadu_pd(x + ((i + offset) & (kAnalysisWindowLength - 1))),
                        _mm512_loadu_pd(window + i));
      sum = _mm512_add_pd(sum, z);
    }
    _mm512_store_pd(y + k, sum);
  }
  Matrix(y, byColumn, s);
}

}  // namespace quillfen
