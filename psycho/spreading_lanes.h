// The spreading sums of SpreadAndMask for one vector width: the baseline build runs them on
// pairs of doubles, spreading_avx.cc on fours where the processor has AVX. Each lane holds one
// row's two sums and adds its terms in column order, so every width gives the same bits.
// Internal to psycho/ (analysis_stages.cc, spreading_avx.cc and the tests).
#ifndef QUILLFEN_PSYCHO_SPREADING_LANES_H_
#define QUILLFEN_PSYCHO_SPREADING_LANES_H_

#include <cstddef>
#include <cstring>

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
// Only where QUILLFEN_PSYCHO_AVX_KERNELS is defined and the processor runs AVX.
void SpreadRowsAvx(const PsychoTables& t, const double* grouped_e, const double* grouped_c,
                   double* e, double* ec);

// Internal linkage: each file that includes this instantiates the loop for its own width and
// instruction set.
namespace {

template <typename V>
inline void SpreadRowsLanes(const PsychoTables& t, const double* grouped_e, const double* grouped_c,
                            double* e, double* ec) {
  constexpr int kLanes = static_cast<int>(sizeof(V) / sizeof(double));
  constexpr int kVectors = kSpreadRowGroup / kLanes;
  static_assert(kVectors * kLanes == kSpreadRowGroup, "a group is whole vectors");
  for (int g = 0; g < kSpreadRowGroups; ++g) {
    V es[static_cast<std::size_t>(kVectors)] = {};
    V ecs[static_cast<std::size_t>(kVectors)] = {};
    for (int j = t.groupBegin[g]; j < t.groupEnd[g]; ++j) {
      const double* col = t.sByColumn[j] + g * kSpreadRowGroup;
      V ge, gc;
      for (int l = 0; l < kLanes; ++l) {
        ge[l] = grouped_e[j];
        gc[l] = grouped_c[j];
      }
      for (int n = 0; n < kVectors; ++n) {
        V s;
        std::memcpy(&s, col + n * kLanes, sizeof s);
        es[n] = es[n] + s * ge;
        ecs[n] = ecs[n] + s * gc;
      }
    }
    for (int n = 0; n < kVectors; ++n) {
      std::memcpy(e + g * kSpreadRowGroup + n * kLanes, &es[n], sizeof(V));
      std::memcpy(ec + g * kSpreadRowGroup + n * kLanes, &ecs[n], sizeof(V));
    }
  }
}

}  // namespace

}  // namespace quillfen

#endif  // QUILLFEN_PSYCHO_SPREADING_LANES_H_
