// The builds of the prediction's per-line loop (Unpredictability, analysis_stages.h) that this
// library carries: SSE2 pairs (portable pairs where the compiler targets no SSE2), and, where
// the build has QUILLFEN_VECTOR_KERNELS, AVX fours and AVX-512 eights. The analysis runs the
// build of the process's kernel level (common/kernel_level.h). All compute the same bits: the
// same IEEE operations per line in the same order, no fused multiply-add, divisions and square
// roots correctly rounded.
#ifndef QUILLFEN_PSYCHO_INTERNAL_UNPREDICTABILITY_KERNELS_H_
#define QUILLFEN_PSYCHO_INTERNAL_UNPREDICTABILITY_KERNELS_H_

#include <span>

#include "common/kernel_level.h"
#include "psycho/internal/analysis_stages.h"

namespace quillfen {

using UnpredictabilityKernelFn = void (*)(PsychoWorkspace& w, const PredictionSlots& h);

struct UnpredictabilityKernel {
  const char* name;
  KernelLevel level;  // the lowest level that runs it
  UnpredictabilityKernelFn run;
};

// Every build this library carries, in ascending level. The array lives for the process.
std::span<const UnpredictabilityKernel> UnpredictabilityKernelBuilds();

// The build the analysis runs in this process: PickKernelBuild of
// UnpredictabilityKernelBuilds() at ActiveKernelLevel(), chosen on the first call.
const UnpredictabilityKernel& ChosenUnpredictabilityKernel();

// The AVX build (unpredictability_avx.cc, compiled for that level): present with
// QUILLFEN_VECTOR_KERNELS; call it only at that level or above.
void UnpredictabilityAvx(PsychoWorkspace& w, const PredictionSlots& h);

// The AVX-512 build (unpredictability_avx512.cc, compiled for that level): present with
// QUILLFEN_VECTOR_KERNELS; call it only at that level.
void UnpredictabilityAvx512(PsychoWorkspace& w, const PredictionSlots& h);

}  // namespace quillfen

#endif  // QUILLFEN_PSYCHO_INTERNAL_UNPREDICTABILITY_KERNELS_H_
