// The spreading sums of SpreadAndMask for one vector width (see SpreadRowsFn in
// spreading_kernels.h): the baseline build runs them on pairs of doubles, spreading_avx.cc on
// fours. Each lane holds one row's two sums and adds its terms in column order, so every width
// gives the same bits.
#ifndef QUILLFEN_PSYCHO_INTERNAL_SPREADING_LANES_H_
#define QUILLFEN_PSYCHO_INTERNAL_SPREADING_LANES_H_

#include <cstddef>
#include <cstring>

#include "psycho/internal/spreading_kernels.h"
#include "psycho/psycho_tables.h"

namespace quillfen {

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

#endif  // QUILLFEN_PSYCHO_INTERNAL_SPREADING_LANES_H_
