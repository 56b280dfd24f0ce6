// The spreading sums built for AVX (see psycho/CMakeLists.txt): a group's four rows in one
// vector, the operations and order of the baseline pairs, so the same bits (AVX has no fused
// multiply-add; every product is rounded, then added).
#include "psycho/internal/spreading_lanes.h"

namespace quillfen {

void SpreadRowsAvx(const PsychoTables& t, const double* grouped_e, const double* grouped_c,
                   double* e, double* ec) {
  typedef double Quad __attribute__((vector_size(32)));
  SpreadRowsLanes<Quad>(t, grouped_e, grouped_c, e, ec);
}

}  // namespace quillfen
