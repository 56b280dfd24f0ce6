#include "encoder/subband_filter.h"

#include <cmath>

namespace {

constexpr double kPiOver64 = 0.04908738521234047;
constexpr double kSampleScale = 0.000030517578125;  // 2^-15

// The matrix as built, and the same values column by column: the product loop runs over the
// subbands innermost, so that each of the 32 sums still takes its 64 terms in ascending k,
// while the loads are contiguous.
struct FilterTables {
  double m[kFilterRows][kFilterColumns];
  double byColumn[kFilterColumns][kFilterRows];
};

const FilterTables& Tables() {
  static const FilterTables tables = [] {
    FilterTables t;
    BuildFilterMatrix(t.m);
    for (int i = 0; i < kFilterRows; ++i) {
      for (int k = 0; k < kFilterColumns; ++k) t.byColumn[k][i] = t.m[i][k];
    }
    return t;
  }();
  return tables;
}

}  // namespace

void BuildFilterMatrix(double m[kFilterRows][kFilterColumns]) {
  for (int i = 0; i < kFilterRows; ++i) {
    for (int k = 0; k < kFilterColumns; ++k) {
      const int a = (2 * i + 1) * (16 - k);
      const double v = std::cos(a * kPiOver64) * 1e9;
      const double rounded = std::trunc(v >= 0 ? v + 0.5 : v - 0.5);
      // A product with 1e-9, not a quotient by 1e9: the two differ in the last bit of many
      // entries, and the product is what the encoder has always used.
      m[i][k] = rounded * 1e-9;
    }
  }
}

const double (&AnalysisFilterMatrix())[kFilterRows][kFilterColumns] { return Tables().m; }

void WindowSubband(AnalysisFifo& fifo, const std::int16_t*& position,
                   double z[kAnalysisWindowLength], int channel) {
  double* const x = fifo.x[channel];
  const std::int32_t offset = fifo.offset[channel];
  for (int i = 0; i < kSamplesPerBlock; ++i) {
    x[offset + 31 - i] = *position++ * kSampleScale;
  }
  // z[i] = x[(i + offset) mod 512] x window[i], taken as the two contiguous runs of the ring.
  const double* const window = AnalysisWindow();
  const int firstRun = kAnalysisWindowLength - offset;
  for (int i = 0; i < firstRun; ++i) z[i] = x[i + offset] * window[i];
  for (int i = firstRun; i < kAnalysisWindowLength; ++i) z[i] = x[i - firstRun] * window[i];
  fifo.offset[channel] = (offset - kSamplesPerBlock) & (kAnalysisWindowLength - 1);
}

void FilterSubband(const double z[kAnalysisWindowLength], double s[kFilterRows]) {
  const FilterTables& tables = Tables();
  double y[kFilterColumns];
  for (int k = 0; k < kFilterColumns; ++k) {
    double sum = 0.0;
    for (int j = 0; j < 8; ++j) sum = sum + z[k + 64 * j];
    y[k] = sum;
  }
  // Sixteen subbands at a time: eight independent chains of additions keep the adder busy,
  // and their running sums fit the registers.
  constexpr int kBlock = 16;
  for (int i0 = 0; i0 < kFilterRows; i0 += kBlock) {
    double acc[kBlock];
    for (int r = 0; r < kBlock; ++r) acc[r] = 0.0;
    for (int k = 0; k < kFilterColumns; ++k) {
      const double* const column = tables.byColumn[k] + i0;
      const double yk = y[k];
      for (int r = 0; r < kBlock; ++r) acc[r] = acc[r] + column[r] * yk;
    }
    for (int r = 0; r < kBlock; ++r) s[i0 + r] = acc[r];
  }
}
