#include "encoder/subband_filter.h"

#include <cmath>

#include "encoder/subband_filter_kernels.h"

namespace quillfen {

namespace {

constexpr double kPiOver64 = 0.04908738521234047;
constexpr double kSampleScale = 0.000030517578125;  // 2^-15

// The matrix as built, and the same values column by column: the product loop runs over the
// subbands innermost, so that each of the 32 sums still takes its 64 terms in ascending k,
// while the loads are contiguous.
struct FilterTables {
  double m[kSubbands][kFilterColumns];
  double byColumn[kFilterColumns][kSubbands];
  // The inner loops for this processor: the AVX build where it runs, else the baseline one.
  // Both give the same bits.
  void (*window)(const double*, std::int32_t, const double*, double*);
  void (*product)(const double*, const double (*)[kSubbands], double*);
};

const FilterTables& Tables() {
  static const FilterTables tables = [] {
    FilterTables t;
    BuildFilterMatrix(t.m);
    for (int i = 0; i < kSubbands; ++i) {
      for (int k = 0; k < kFilterColumns; ++k) t.byColumn[k][i] = t.m[i][k];
    }
#if defined(QUILLFEN_AVX_KERNELS)
    if (__builtin_cpu_supports("avx")) {
      t.window = WindowKernelAvx;
      t.product = ProductKernelAvx;
      return t;
    }
#endif
    t.window = WindowKernel;
    t.product = ProductKernel;
    return t;
  }();
  return tables;
}

}  // namespace

void BuildFilterMatrix(double m[kSubbands][kFilterColumns]) {
  for (int i = 0; i < kSubbands; ++i) {
    for (int k = 0; k < kFilterColumns; ++k) {
      const int a = (2 * i + 1) * (16 - k);
      const double v = std::cos(a * kPiOver64) * 1e9;
      // Half away from zero, then the integral part as an integer (so a zero is +0, never
      // the -0 that truncating a small negative double gives).
      const auto rounded = static_cast<std::int64_t>(v >= 0 ? v + 0.5 : v - 0.5);
      // A product with 1e-9, not a quotient by 1e9: the two differ in the last bit of many
      // entries, and the product is what the encoder has always used.
      m[i][k] = static_cast<double>(rounded) * 1e-9;
    }
  }
}

const double (&AnalysisFilterMatrix())[kSubbands][kFilterColumns] { return Tables().m; }

void WindowSubband(AnalysisFifo& fifo, const std::int16_t*& position,
                   double z[kAnalysisWindowLength], int channel) {
  double* const x = fifo.x[channel];
  const std::int32_t offset = fifo.offset[channel];
  for (int i = 0; i < kSamplesPerBlock; ++i) {
    x[offset + kSamplesPerBlock - 1 - i] = *position++ * kSampleScale;
  }
  Tables().window(x, offset, AnalysisWindow(), z);
  fifo.offset[channel] = (offset - kSamplesPerBlock) & (kAnalysisWindowLength - 1);
}

void FilterSubband(const double z[kAnalysisWindowLength], double s[kSubbands]) {
  const FilterTables& tables = Tables();
  tables.product(z, tables.byColumn, s);
}

}  // namespace quillfen
