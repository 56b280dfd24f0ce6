// The stages of one block of PsychoAnalyze, in the order the analysis runs them after the
// transform. Each reads and writes the working arrays of PsychoWorkspace; the analysis driver
// (psycho_analysis.cc) and the benchmarks call them, nothing else should.
#ifndef QUILLFEN_PSYCHO_INTERNAL_ANALYSIS_STAGES_H_
#define QUILLFEN_PSYCHO_INTERNAL_ANALYSIS_STAGES_H_

#include <cstdint>

#include "psycho/psycho_tables.h"
#include "psycho/psycho_workspace.h"

namespace quillfen {

// Moves the channel's 1056-sample history `psy` on by 576 samples, appends the 576 samples at
// `in`, and writes the first 1024 of the history, windowed, into wsamp_r (wsamp_i = 0).
void ShiftAndWindow(const std::int16_t* in, std::int16_t* psy, PsychoWorkspace& w);

// The history of one channel as the prediction of a block reads and writes it: magnitude and
// unit phasor of every line of the two past blocks (prev, prev2) and of the slot that this
// block overwrites (cur, which is prev2's slot).
struct PredictionSlots {
  const double* rPrev;
  const double* urPrev;
  const double* uiPrev;
  const double* rPrev2;
  const double* urPrev2;
  const double* uiPrev2;
  double* rCur;
  double* urCur;
  double* uiCur;
};

// From lineRe, lineIm, energy and phaseZero: writes c for lines 0 to 512 and stores the block's
// magnitudes and phasors in the cur slot, every line read before it is stored.
void Unpredictability(PsychoWorkspace& w, const PredictionSlots& h);

// grouped_e and grouped_c of every partition, from energy and c, in line order.
void PartitionSums(const PsychoTables& t, PsychoWorkspace& w);

// ecb, cb (spread, clamped), bc and nb of every partition, from grouped_e and grouped_c.
void SpreadAndMask(const PsychoTables& t, PsychoWorkspace& w);

// fthr of every line: the larger of its partition's nb and its threshold in quiet.
void Thresholds(const PsychoTables& t, PsychoWorkspace& w);

// The block's 32 ratios in dB into snr, from energy and fthr.
void SubbandRatios(PsychoWorkspace& w, double* snr);

}  // namespace quillfen

#endif  // QUILLFEN_PSYCHO_INTERNAL_ANALYSIS_STAGES_H_
