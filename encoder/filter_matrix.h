// The cosine matrix of the Layer II analysis filterbank (ISO/IEC 11172-3 Annex C), as the table
// the filterbank multiplies with and as the formula the table is generated from
// (tools/tablegen/filter_matrix_tablegen.cc writes filter_matrix_tables.cc with it).
#ifndef QUILLFEN_ENCODER_FILTER_MATRIX_H_
#define QUILLFEN_ENCODER_FILTER_MATRIX_H_

#include "common/frame_geometry.h"

namespace quillfen {

// Columns of the matrix: the 64 folded values of the windowed samples.
constexpr int kFilterColumns = 64;

// The matrix to nine decimal places, m[i][k] (i = subband 0 to 31, k = 0 to 63) =
// cos((2i + 1)(16 - k) x 0.04908738521234047) x 1e9 rounded half away from zero to an integer,
// times 1e-9 (a zero is +0). kAnalysisFilterMatrix holds it as generated on Linux
// (filter_matrix_tables.cc); BuildFilterMatrix computes it with the C library's cos(), for the
// generator and the tests: on glibc the two are equal bit for bit.
extern const double kAnalysisFilterMatrix[kSubbands][kFilterColumns];
void BuildFilterMatrix(double m[kSubbands][kFilterColumns]);

}  // namespace quillfen

#endif  // QUILLFEN_ENCODER_FILTER_MATRIX_H_
