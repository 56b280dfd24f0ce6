// PsychoAnalyze: the signal-to-mask ratio of each subband of one channel for one frame.
#ifndef QUILLFEN_PSYCHO_PSYCHO_ANALYSIS_H_
#define QUILLFEN_PSYCHO_PSYCHO_ANALYSIS_H_

#include <cstdint>

#include "psycho/psycho_model_state.h"

namespace quillfen {

constexpr int kPsyFrameSamples = 1152;  // new samples per call (one Layer II frame)
constexpr int kPsyHistoryLen = 1056;    // samples of `psy_samples`
constexpr int kPsySubbands = 32;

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
//   samplingFrequencyHz: 44100.0. The first call of the process builds the tables at this rate
//                 (PsychoSetup). A rate whose nearest integer is not 44100 is refused on every
//                 call: "error, invalid sampling frequency: %d Hz\n" goes to standard output.
// Returns true when the ratios are written. Returns false for a refused call, which changes
// none of model, psy_samples and ratios, and lets the process go on.
bool PsychoAnalyze(PsychoModelState& model, const std::int16_t samples[kPsyFrameSamples],
                   std::int16_t psy_samples[kPsyHistoryLen], int channel,
                   double ratios[kPsySubbands], double samplingFrequencyHz);

}  // namespace quillfen

#endif  // QUILLFEN_PSYCHO_PSYCHO_ANALYSIS_H_
