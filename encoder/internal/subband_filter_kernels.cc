#include "encoder/internal/subband_filter_kernels.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quillfen {

namespace {

void ShiftInKernelPortable(const std::int16_t* in, double* block) {
  for (int i = 0; i < kSamplesPerBlock; ++i) {
    block[kSamplesPerBlock - 1 - i] = static_cast<double>(in[i]) * kSampleScale;
  }
}

void WindowKernelPortable(const double* x, std::int32_t offset, const double* window, double* z) {
  // The two contiguous runs of the ring.
  const int firstRun = kAnalysisWindowLength - offset;
  for (int i = 0; i < firstRun; ++i) z[i] = x[i + offset] * window[i];
  for (int i = firstRun; i < kAnalysisWindowLength; ++i) z[i] = x[i - firstRun] * window[i];
}

void ProductKernelPortable(const double* z, const double (*byColumn)[kSubbands], double* s) {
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

#if defined(__SSE2__)

void WindowKernelSse2(const double* x, std::int32_t offset, const double* window, double* z) {
  const int firstRun = kAnalysisWindowLength - offset;
  for (int i = 0; i < firstRun; i += 2) {
    _mm_storeu_pd(z + i, _mm_mul_pd(_mm_loadu_pd(x + i + offset), _mm_loadu_pd(window + i)));
  }
  for (int i = firstRun; i < kAnalysisWindowLength; i += 2) {
    _mm_storeu_pd(z + i, _mm_mul_pd(_mm_loadu_pd(x + i - firstRun), _mm_loadu_pd(window + i)));
  }
}

// Running sums per pass over the matrix: as many as the registers hold beside the broadcast
// value and one product (eight XMM registers on 32-bit x86, sixteen on 64-bit).
#if defined(__x86_64__)
constexpr int kSse2Block = 16;
#else
constexpr int kSse2Block = 8;
#endif

void ProductKernelSse2(const double* z, const double (*byColumn)[kSubbands], double* s) {
  alignas(16) double y[kFilterColumns];
  for (int k = 0; k < kFilterColumns; k += 2) {
    __m128d sum = _mm_setzero_pd();
    for (int j = 0; j < 8; ++j) sum = _mm_add_pd(sum, _mm_loadu_pd(z + k + 64 * j));
    _mm_store_pd(y + k, sum);
  }
  constexpr int kLanes = kSse2Block / 2;
  for (int i0 = 0; i0 < kSubbands; i0 += kSse2Block) {
    __m128d acc[kLanes];
    for (__m128d& a : acc) a = _mm_setzero_pd();
    for (int k = 0; k < kFilterColumns; ++k) {
      const __m128d yk = _mm_set1_pd(y[k]);
      const double* const column = byColumn[k] + i0;
      for (int r = 0; r < kLanes; ++r) {
        acc[r] = _mm_add_pd(acc[r], _mm_mul_pd(_mm_loadu_pd(column + 2 * r), yk));
      }
    }
    for (int r = 0; r < kLanes; ++r) _mm_storeu_pd(s + i0 + 2 * r, acc[r]);
  }
}

#endif  // __SSE2__

// The fused kernel of a build that has none of its own: its window, then its product.
template <WindowKernelFn Window, ProductKernelFn Product>
void WindowThenProduct(const double* x, std::int32_t offset, const double* window,
                       const double (*byColumn)[kSubbands], double* s) {
  double z[kAnalysisWindowLength];
  Window(x, offset, window, z);
  Product(z, byColumn, s);
}

// A build whose lanes use SSE2 is listed only where the compiler targets it; AVX and AVX-512
// only where the library carries them.
constexpr FilterKernels kBuilds[] = {
    {"portable", KernelLevel::kSse2, ShiftInKernelPortable, WindowKernelPortable,
     ProductKernelPortable, WindowThenProduct<WindowKernelPortable, ProductKernelPortable>},
#if defined(__SSE2__)
    {"sse2", KernelLevel::kSse2, ShiftInKernelPortable, WindowKernelSse2, ProductKernelSse2,
     WindowThenProduct<WindowKernelSse2, ProductKernelSse2>},
#endif
#if defined(QUILLFEN_VECTOR_KERNELS)
    {"avx", KernelLevel::kAvx, ShiftInKernelPortable, WindowKernelAvx, ProductKernelAvx,
     WindowThenProduct<WindowKernelAvx, ProductKernelAvx>},
    {"avx512", KernelLevel::kAvx512, ShiftInKernelAvx512, WindowKernelAvx512, ProductKernelAvx512,
     WindowProductKernelAvx512},
#endif
};

}  // namespace

std::span<const FilterKernels> FilterKernelBuilds() { return kBuilds; }

const FilterKernels& ChosenFilterKernels() {
  static const FilterKernels& chosen = PickKernelBuild(FilterKernelBuilds(), ActiveKernelLevel());
  return chosen;
}

}  // namespace quillfen
