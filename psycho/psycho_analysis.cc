#include "psycho/psycho_analysis.h"

// Placeholder: the model is not built yet. Every subband reports 0 dB.
bool PsychoAnalyze(PsychoModelState& /*model*/, const std::int16_t* /*samples*/,
                   std::int16_t* /*psy_samples*/, int /*channel*/, double ratios[kPsySubbands],
                   double /*samplingFrequencyHz*/) {
  for (int sb = 0; sb < kPsySubbands; ++sb) ratios[sb] = 0.0;
  return true;
}
