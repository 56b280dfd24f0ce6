// The prediction's per-line loop built for AVX (see psycho/CMakeLists.txt): four lines per
// instruction, the operations and order of the baseline pairs, so the same bits (the build
// contracts no multiply and add into one).
#include <immintrin.h>

#include "psycho/internal/unpredictability_kernels.h"
#include "psycho/internal/unpredictability_lanes.h"

namespace quillfen {

namespace {

typedef double Four __attribute__((vector_size(32)));
typedef long long FourMask __attribute__((vector_size(32)));

Four SqrtFour(Four v) { return _mm256_sqrt_pd(v); }

}  // namespace

void UnpredictabilityAvx(PsychoWorkspace& w, const PredictionSlots& h) {
  UnpredictabilityLanes<Four, FourMask, SqrtFour>(w, h);
}

}  // namespace quillfen
