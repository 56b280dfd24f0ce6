#include "encoder/internal/subband_filter.h"

#include "encoder/internal/subband_filter_kernels.h"

namespace quillfen {

namespace {

// The matrix column by column: the product loop runs over the subbands innermost, so that
// each of the 32 sums still takes its 64 terms in ascending k, while the loads are contiguous.
// On a cache line boundary, so that no 512-bit load of a column straddles two lines.
struct alignas(64) FilterTables {
  double byColumn[kFilterColumns][kSubbands];
  // The build of the inner loops this process runs; all give the same bits.
  FilterKernels kernels;
};

const FilterTables& Tables() {
  static const FilterTables tables = [] {
    FilterTables t;
    for (int i = 0; i < kSubbands; ++i) {
      for (int k = 0; k < kFilterColumns; ++k) t.byColumn[k][i] = kAnalysisFilterMatrix[i][k];
    }
    t.kernels = ChosenFilterKernels();
    return t;
  }();
  return tables;
}

}  // namespace

const double (&AnalysisFilterMatrix())[kSubbands][kFilterColumns] { return kAnalysisFilterMatrix; }

void WindowSubband(AnalysisFifo& fifo, const std::int16_t*& position,
                   double z[kAnalysisWindowLength], int channel) {
  double* const x = fifo.x[channel];
  const std::int32_t offset = fifo.offset[channel];
  const FilterKernels& kernels = Tables().kernels;
  kernels.shiftIn(position, x + offset);
  position += kSamplesPerBlock;
  kernels.window(x, offset, AnalysisWindow(), z);
  fifo.offset[channel] = (offset - kSamplesPerBlock) & (kAnalysisWindowLength - 1);
}

void WindowAndFilterSubband(AnalysisFifo& fifo, const std::int16_t*& position, double s[kSubbands],
                            int channel) {
  double* const x = fifo.x[channel];
  const std::int32_t offset = fifo.offset[channel];
  const FilterTables& tables = Tables();
  tables.kernels.shiftIn(position, x + offset);
  position += kSamplesPerBlock;
  tables.kernels.windowProduct(x, offset, AnalysisWindow(), tables.byColumn, s);
  fifo.offset[channel] = (offset - kSamplesPerBlock) & (kAnalysisWindowLength - 1);
}

void FilterSubband(const double z[kAnalysisWindowLength], double s[kSubbands]) {
  const FilterTables& tables = Tables();
  tables.kernels.product(z, tables.byColumn, s);
}

}  // namespace quillfen
