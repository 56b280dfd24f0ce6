// The transform's fused double stage built for AVX (see psycho/CMakeLists.txt): four lanes
// per instruction, the operations and order of the baseline pairs, so the same bits (AVX has
// no fused multiply-add; every product is rounded, then added).
#include "psycho/internal/fft_double_stage.h"

namespace quillfen {

void DoubleStageAvx(const DoubleStageArgs& s, double* re, double* im) {
  typedef double Quad __attribute__((vector_size(32)));
  DoubleStageLanes<Quad>(s, re, im);
}

}  // namespace quillfen
