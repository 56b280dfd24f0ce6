// The builds of the model's spreading sums (SpreadAndMask, analysis_stages.h): SSE2 pairs, and
// where the build has QUILLFEN_VECTOR_KERNELS AVX fours, with the same bits. The analysis runs
// the build of the process's kernel level (common/kernel_level.h).
#ifndef QUILLFEN_PSYCHO_INTERNAL_SPREADING_KERNELS_H_
#define QUILLFEN_PSYCHO_INTERNAL_SPREADING_KERNELS_H_

#include <span>

#include "common/kernel_level.h"
#include "psycho/psycho_tables.h"

namespace quillfen {

// e[i] = sum over the columns j of row i's group, ascending, of s[i][j] x grouped_e[j], from
// +0; ec[i] the same of grouped_c; for the padded rows 0 to kSpreadRowsPadded - 1. A group's
// columns are the union of its rows' non-zero ones, so a row may also add weights that are
// exactly 0: those terms are +0 (every partition sum is >= 0 and finite), and a running sum that
// starts at +0 and only grows is unchanged by them, so the sums are those that skip every zero.
using SpreadRowsFn = void (*)(const PsychoTables& t, const double* grouped_e,
                              const double* grouped_c, double* e, double* ec);
void SpreadRowsPairs(const PsychoTables& t, const double* grouped_e, const double* grouped_c,
                     double* e, double* ec);
// Present with QUILLFEN_VECTOR_KERNELS; only at the AVX level or above.
void SpreadRowsAvx(const PsychoTables& t, const double* grouped_e, const double* grouped_c,
                   double* e, double* ec);

struct SpreadRowsBuild {
  const char* name;
  KernelLevel level;  // the lowest level that runs it
  SpreadRowsFn rows;
};

// Every build this library carries, in ascending level. The array lives for the process.
std::span<const SpreadRowsBuild> SpreadRowsBuilds();

// The build the analysis runs in this process: PickKernelBuild of SpreadRowsBuilds() at
// ActiveKernelLevel(), chosen on the first call.
const SpreadRowsBuild& ChosenSpreadRows();

}  // namespace quillfen

#endif  // QUILLFEN_PSYCHO_INTERNAL_SPREADING_KERNELS_H_
