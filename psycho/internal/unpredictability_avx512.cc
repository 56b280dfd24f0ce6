// The prediction's per-line loop built for AVX-512 (see psycho/CMakeLists.txt): eight lines
// per instruction, the operations and order of the baseline pairs, so the same bits (the build
// contracts no multiply and add into one).
#include <immintrin.h>

#include "psycho/internal/unpredictability_kernels.h"
#include "psycho/internal/unpredictability_lanes.h"

namespace quillfen {

namespace {

typedef double Eight __attribute__((vector_size(64)));
typedef long long EightMask __attribute__((vector_size(64)));

// The masked form with every lane selected: the plain form's placeholder source trips
// -Wuninitialized in this compiler's header. Same instruction, same result.
Eight SqrtEight(Eight v) { return _mm512_mask_sqrt_pd(v, 0xFF, v); }

}  // namespace

void UnpredictabilityAvx512(PsychoWorkspace& w, const PredictionSlots& h) {
  UnpredictabilityLanes<Eight, EightMask, SqrtEight>(w, h);
}

}  // namespace quillfen
