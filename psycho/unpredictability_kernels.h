// The builds of the prediction's per-line loop (Unpredictability, analysis_stages.h) that this
// library carries: SSE2 pairs (portable pairs where the compiler targets no SSE2; the 32-bit
// Windows module's only path), and, on 64-bit x86 hosts, AVX-512 eights chosen at run time
// where the processor has them. All compute the same bits: the same IEEE operations per line
// in the same order, no fused multiply-add, divisions and square roots correctly rounded.
#ifndef QUILLFEN_PSYCHO_UNPREDICTABILITY_KERNELS_H_
#define QUILLFEN_PSYCHO_UNPREDICTABILITY_KERNELS_H_

#include "psycho/analysis_stages.h"

namespace quillfen {

using UnpredictabilityKernelFn = void (*)(PsychoWorkspace& w, const PredictionSlots& h);

struct UnpredictabilityKernel {
  const char* name;
  UnpredictabilityKernelFn run;
};

// The builds that this processor runs, the baseline first and the one the analysis uses last.
// Never empty; the array lives for the process.
struct UnpredictabilityKernelList {
  const UnpredictabilityKernel* builds;
  int count;
};
UnpredictabilityKernelList AvailableUnpredictabilityKernels();

// The AVX-512 build (unpredictability_avx512.cc, compiled for it): present when
// QUILLFEN_PSYCHO_AVX512_KERNELS is defined; call it only where the processor runs AVX-512F.
void UnpredictabilityAvx512(PsychoWorkspace& w, const PredictionSlots& h);

}  // namespace quillfen

#endif  // QUILLFEN_PSYCHO_UNPREDICTABILITY_KERNELS_H_
