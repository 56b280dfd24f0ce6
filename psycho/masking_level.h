// The masking level of one partition from its clamped unpredictability: shared by the analysis
// and by the tables that hold it in advance for the clamp's two ends, so both compute the same
// bits.
#ifndef QUILLFEN_PSYCHO_MASKING_LEVEL_H_
#define QUILLFEN_PSYCHO_MASKING_LEVEL_H_

#include <cmath>

#include "psycho/psycho_constant_tables.h"

namespace quillfen {

constexpr double kTonalityLowCb = 0.05;  // cb at or below: tone-like (tonality 1)
constexpr double kTonalityHighCb = 0.5;  // cb at or above: noise-like (tonality 0)

// cb: the partition's spread unpredictability, already clamped to [0.05, 0.5]. tmn: its
// tone-masking-noise level in dB. minSnr: its lowest required ratio in dB.
// Returns bc, the power ratio of the required signal-to-noise ratio, e^(-q ln(10)/10).
inline double MaskingPowerRatio(double cb, double tmn, double minSnr) {
  const double tb = -0.434294482 * std::log(cb) - 0.301029996;
  double q = tb * tmn + kNoiseMaskingToneDb * (1.0 - tb);
  if (q < minSnr) q = minSnr;
  return std::exp(-0.2302585093 * q);
}

}  // namespace quillfen

#endif  // QUILLFEN_PSYCHO_MASKING_LEVEL_H_
