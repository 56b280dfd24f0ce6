// PsychoAnalyze: the signal-to-mask ratio of each subband of one channel for one frame.
#ifndef QUILLFEN_PSYCHO_PSYCHO_ANALYSIS_H_
#define QUILLFEN_PSYCHO_PSYCHO_ANALYSIS_H_

#include <cstdint>

#include "common/frame_geometry.h"
#include "psycho/model_geometry.h"
#include "psycho/psycho_model_state.h"

namespace quillfen {

// Analyses the channel's 1152 new samples of a frame: two blocks of 576 new samples, each seen
// through a 1024-sample window over the history, each predicted from the channel's two previous
// blocks; the ratio of a subband is the larger of its two blocks' ratios.
//   model:        the encoder's spectral history; read and updated.
//   samples:      1152 signed 16-bit samples in time order.
//   psy_samples:  the channel's 1056-sample history, read and updated; zero at each open. On
//                 return it holds the channel's 1056 most recent samples.
//   channel:      0 or 1; selects the channel's rows of the spectral history. Any other value
//                 is refused silently (no caller passes one).
//   ratios:       written: 32 signal-to-mask ratios in dB, one per subband; any sign, no clamp.
//   samplingFrequencyHz: must round to 44100 (add 0.5, truncate). The tables exist for 44100 Hz
//                 only (PsychoSetup); the value decides nothing else. Any other rate writes
//                 "error, invalid sampling frequency: %d Hz\n" to standard output.
// Returns true when the ratios are written. Returns false for a refused call, which changes
// none of model, psy_samples and ratios, and lets the process go on.
[[nodiscard]] bool PsychoAnalyze(PsychoModelState& model,
                                 const std::int16_t samples[kSamplesPerFrame],
                                 std::int16_t psy_samples[kPsyHistoryLen], int channel,
                                 double ratios[kSubbands], double samplingFrequencyHz);

}  // namespace quillfen

#endif  // QUILLFEN_PSYCHO_PSYCHO_ANALYSIS_H_
