// PsychoAnalyze: the signal-to-mask ratio of each subband of one channel for one frame.
#ifndef QUILLFEN_PSYCHO_PSYCHO_ANALYSIS_H_
#define QUILLFEN_PSYCHO_PSYCHO_ANALYSIS_H_

#include <cstdint>

#include "psycho/psycho_model_state.h"

constexpr int kPsyFrameSamples = 1152;  // new samples per call (one Layer II frame)
constexpr int kPsyHistoryLen = 1056;    // samples of `psy_samples`
constexpr int kPsySubbands = 32;

// Analyses the channel's 1152 new samples of a frame.
//   model:        the encoder's spectral history; read and updated.
//   samples:      1152 signed 16-bit samples in time order.
//   psy_samples:  the channel's 1056-sample history, read and updated; zero at each open.
//   channel:      0 or 1; selects the channel's rows of the spectral history.
//   ratios:       written: 32 signal-to-mask ratios in dB, one per subband.
//   samplingFrequencyHz: 44100.0; any frequency whose nearest integer is not 44100 is refused.
// Returns false, with a message on standard output and every output untouched, when the call
// is refused; true otherwise.
bool PsychoAnalyze(PsychoModelState& model, const std::int16_t samples[kPsyFrameSamples],
                   std::int16_t psy_samples[kPsyHistoryLen], int channel,
                   double ratios[kPsySubbands], double samplingFrequencyHz);

#endif  // QUILLFEN_PSYCHO_PSYCHO_ANALYSIS_H_
