// The model's constant tables that are defined by transcendental functions: the analysis
// window, the transform's unit rotations, and the spreading matrix with its row sums.
//
// tools/tablegen/psycho_tablegen computes them once with the C library on Linux and writes the
// *_tables.cc files that define them here; tests/psycho recomputes each from its formula and
// requires the same bits. Both builds thus use the same doubles, whatever their C library's sin,
// cos and exp would give.
#ifndef QUILLFEN_PSYCHO_GENERATED_TABLES_H_
#define QUILLFEN_PSYCHO_GENERATED_TABLES_H_

#include "psycho/model_geometry.h"

namespace quillfen {

// `window`: window[i] = 0.5 (1 - cos((i - 0.5) 0.006135923151542559)), i = 0 to 1023; the factor
// is 2 x 3.14159265358979 / 1024. A Hann window displaced by half a sample.
extern const double kModelWindow[kFftSize];

// `fft_rotation`: cos(theta) and -sin(theta) of one unit rotation per butterfly stage. Entries 0
// to 9 serve n = 1024 with theta = 3.14159265358979 / 2^(9 - k); entries 10 to 17 serve n = 256
// with theta = 3.14159265358979 / 2^(7 - (k - 10)).
inline constexpr int kFftRotationEntries = 18;
inline constexpr int kFftRotationSmallStart = 10;
extern const double kFftRotationCos[kFftRotationEntries];
extern const double kFftRotationNegSin[kFftRotationEntries];

// `s`: the weight with which the energy of partition j (column) spreads into partition i (row),
// from the partitions' mean bark values cbval at 44100 Hz: x = 1.05 (cbval[i] - cbval[j]);
// t = 8 ((x - 0.5)^2 - 2 (x - 0.5)) for 0.5 <= x <= 2.5, else 0; y = x + 0.474;
// v = 15.811389 + 7.5 y - 17.5 sqrt(1 + y^2); s = 0 where v <= -100, else
// e^(0.2302585093 (v + t)).
extern const double kSpreading[kPsyPartitionCount][kPsyPartitionCount];

// `rnorm`: the sum of row i of kSpreading, added in column order from 0.
extern const double kSpreadingRowSums[kPsyPartitionCount];

}  // namespace quillfen

#endif  // QUILLFEN_PSYCHO_GENERATED_TABLES_H_
