// A slow, literal rendering of the psychoacoustic model, step by step as the model is described,
// for checking the production code bit for bit. It reuses only the constant tables
// (PsychoTables' base members), whose own values the table tests check.
#ifndef QUILLFEN_TESTS_PSYCHO_REFERENCE_MODEL_H_
#define QUILLFEN_TESTS_PSYCHO_REFERENCE_MODEL_H_

#include <cstdint>

#include "psycho/psycho_tables.h"

// The transform as described: rotation recurrence in the offset loop, groups inside, fused last
// stage, bit reversal by the reversed counter. n = 1024 or 256.
void ReferenceFft(double* x_r, double* x_i, double* energy, double* phi, int n);

struct ReferenceModel {
  double r[2][2][513] = {};
  double phi_sav[2][2][513] = {};
  int slot_cur = 0;
  int slot_prev = 1;
  int slot_prev2 = 0;
  double snrtmp[2][32] = {};  // the ratios of each block of the last call
};

// One analysis call over 1152 new samples, working arrays allocated per call.
void ReferenceAnalyze(ReferenceModel& model, const PsychoTables& t, const std::int16_t* samples,
                      std::int16_t* psy_samples, int channel, double ratios[32]);

#endif  // QUILLFEN_TESTS_PSYCHO_REFERENCE_MODEL_H_
