// The formula of the analysis filterbank's cosine matrix. The encoder does not compute it:
// it uses the table generated from it (filter_matrix_tables.cc, by
// tools/tablegen/filter_matrix_tablegen.cc), so that no build depends on its C library's cos().
// The generator and the tests call it.
#include <cmath>
#include <cstdint>

#include "encoder/filter_matrix.h"

namespace quillfen {

namespace {

constexpr double kPiOver64 = 0.04908738521234047;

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

}  // namespace quillfen
