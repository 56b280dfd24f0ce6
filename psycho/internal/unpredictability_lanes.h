// The prediction's per-line loop for one vector width: the baseline build runs it on pairs of
// doubles, unpredictability_avx.cc on fours where the processor has AVX, and
// unpredictability_avx512.cc on eights where it has AVX-512. Every lane
// does the plain IEEE operations of one line, in the written order (see Unpredictability in
// analysis_stages.h), so every width gives the same bits. Internal to psycho/.
#ifndef QUILLFEN_PSYCHO_INTERNAL_UNPREDICTABILITY_LANES_H_
#define QUILLFEN_PSYCHO_INTERNAL_UNPREDICTABILITY_LANES_H_

#include <cmath>
#include <cstring>

#include "psycho/internal/analysis_stages.h"

namespace quillfen {

// Internal linkage: each file that includes this instantiates the loop for its own width and
// instruction set, and no copy built for one set can stand in for another's.
namespace {

// V: a GCC vector of doubles; M: the vector of 64-bit integers of the same width, all ones or
// all zeros per lane; Sqrt: the correctly rounded square root of each lane.
template <typename V, typename M, V (*Sqrt)(V)>
inline void UnpredictabilityLanes(PsychoWorkspace& w, const PredictionSlots& h) {
  constexpr int kLanes = static_cast<int>(sizeof(V) / sizeof(double));
  const auto load = [](const double* p) {
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
  };
  const auto store = [](double* p, V v) { std::memcpy(p, &v, sizeof v); };
  // |v|: the sign bit cleared, as std::fabs does.
  const auto abs = [](V v) {
    M magnitude;
    for (int i = 0; i < kLanes; ++i) magnitude[i] = 0x7fffffffffffffffLL;
    return reinterpret_cast<V>(reinterpret_cast<M>(v) & magnitude);
  };
  V zero, one, two;
  for (int i = 0; i < kLanes; ++i) {
    zero[i] = 0.0;
    one[i] = 1.0;
    two[i] = 2.0;
  }
  // The new magnitudes and phasors go straight into their slot, which is prev2's: each step
  // stores only the lines it has already read, so no store reaches a read still to come.
  int k = 0;
  for (; k + kLanes <= kPsyLines; k += kLanes) {
    const V rp = two * load(h.rPrev + k) - load(h.rPrev2 + k);
    const V u1r = load(h.urPrev + k);
    const V u1i = load(h.uiPrev + k);
    const V u2r = load(h.urPrev2 + k);
    const V u2i = load(h.uiPrev2 + k);
    const V rc = Sqrt(load(w.energy + k));
    M zero_phase;
    for (int i = 0; i < kLanes; ++i) zero_phase[i] = w.phaseZero[k + i] ? -1 : 0;
    const V a = zero_phase ? rc : load(w.lineRe + k);
    const V b = zero_phase ? zero : load(w.lineIm + k);
    store(h.rCur + k, rc);
    // Both sides of each select are computed, with the bits the branch would have given; a
    // division by zero on the side not taken raises no trap.
    const M silent = rc == zero;
    store(h.urCur + k, silent ? one : a / rc);
    store(h.uiCur + k, silent ? zero : b / rc);
    const V d = rc + abs(rp);
    const V sr = u1r * u1r - u1i * u1i;
    const V si = (two * u1r) * u1i;
    const V pr = sr * u2r + si * u2i;
    const V pi = si * u2r - sr * u2i;
    const V x = a - rp * pr;
    const V y = b - rp * pi;
    store(w.c + k, (d != zero) ? Sqrt(x * x + y * y) / d : zero);
  }
  for (; k < kPsyLines; ++k) {
    const double rp = 2.0 * h.rPrev[k] - h.rPrev2[k];
    const double u1r = h.urPrev[k];
    const double u1i = h.uiPrev[k];
    const double u2r = h.urPrev2[k];
    const double u2i = h.uiPrev2[k];
    const double rc = std::sqrt(w.energy[k]);
    const double a = w.phaseZero[k] ? rc : w.lineRe[k];
    const double b = w.phaseZero[k] ? 0.0 : w.lineIm[k];
    h.rCur[k] = rc;
    h.urCur[k] = (rc == 0.0) ? 1.0 : a / rc;
    h.uiCur[k] = (rc == 0.0) ? 0.0 : b / rc;
    const double d = rc + std::fabs(rp);
    if (d != 0.0) {
      const double sr = u1r * u1r - u1i * u1i;
      const double si = (2.0 * u1r) * u1i;
      const double pr = sr * u2r + si * u2i;
      const double pi = si * u2r - sr * u2i;
      const double x = a - rp * pr;
      const double y = b - rp * pi;
      w.c[k] = std::sqrt(x * x + y * y) / d;
    } else {
      w.c[k] = 0.0;
    }
  }
}

}  // namespace

}  // namespace quillfen

#endif  // QUILLFEN_PSYCHO_INTERNAL_UNPREDICTABILITY_LANES_H_
