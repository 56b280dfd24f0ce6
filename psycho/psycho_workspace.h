// PsychoWorkspace: the working arrays of one PsychoAnalyze call (under their buffer names where
// the model has them: wsamp_r, grouped_e, ...).
#ifndef QUILLFEN_PSYCHO_PSYCHO_WORKSPACE_H_
#define QUILLFEN_PSYCHO_PSYCHO_WORKSPACE_H_

#include "psycho/model_geometry.h"

namespace quillfen {

// Kept with the model so that the per-frame path allocates nothing. A call writes every element
// before it reads it; nothing carries over from one call to the next.
struct PsychoWorkspace {
  double wsamp_r[kFftSize] = {};  // windowed block, then transform scratch
  double wsamp_i[kFftSize] = {};  // its zero imaginary part, then scratch
  double lineRe[kPsyLines] = {};  // the spectrum of lines 0 to 512 (above: never computed)
  double lineIm[kPsyLines] = {};
  double energy[kPsyLines] = {};   // line energies
  bool phaseZero[kPsyLines] = {};  // lines whose phase counts as 0 (see FftEnergyPhase)
  double c[kPsyLines] = {};        // unpredictability of each line
  double fthr[kPsyLines] = {};     // masking threshold of each line
  double grouped_e[kPsyPartitionCount] = {};
  double grouped_c[kPsyPartitionCount] = {};
  double ecb[kPsyPartitionCount] = {};
  double cb[kPsyPartitionCount] = {};
  double bc[kPsyPartitionCount] = {};
  double nb[kPsyPartitionCount] = {};
  double snrtmp[2][kSubbands] = {};  // the ratios of each block
};

}  // namespace quillfen

#endif  // QUILLFEN_PSYCHO_PSYCHO_WORKSPACE_H_
