// The transform's fused double stage built with -mavx512f (see psycho/CMakeLists.txt): eight
// lanes per instruction, the operations and order of the baseline pairs, so the same bits (the
// build contracts no multiply and add into one). For stage pairs whose quarter span is a
// multiple of 8.
#include "psycho/fft_double_stage.h"

namespace quillfen {

void DoubleStageAvx512(const DoubleStageArgs& s, double* re, double* im) {
  typedef double Eight __attribute__((vector_size(64)));
  DoubleStageLanes<Eight>(s, re, im);
}

}  // namespace quillfen
