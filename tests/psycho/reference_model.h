// A slow, literal rendering of the psychoacoustic model, step by step as the model is described,
// for checking the production code bit for bit. It shares only the threshold-in-quiet values
// (LoadAbsthrTable, whose runs the table tests probe); every other table it computes itself,
// with the C library's transcendental functions where the formulas call for them.
#ifndef QUILLFEN_TESTS_PSYCHO_REFERENCE_MODEL_H_
#define QUILLFEN_TESTS_PSYCHO_REFERENCE_MODEL_H_

#include <cstdint>

namespace quillfen {

// The tables as the model defines them.
struct ReferenceTables {
  int absthr_table = 0;
  double absthr[513] = {};
  double window[1024] = {};
  int partition[513] = {};
  int numlines[63] = {};
  double cbval[63] = {};
  double tmn[63] = {};
  double s[63][63] = {};
  double rnorm[63] = {};
};

// The tables as described, step by step. samplingFrequencyHz rounds to 44100.
void ReferenceSetup(double samplingFrequencyHz, ReferenceTables& t);

// The transform's unit rotations as described: cos and -sin of each stage's angle.
void ReferenceRotation(double rot_cos[18], double rot_nsin[18]);

// The transform as described: rotation recurrence in the offset loop, groups inside, fused last
// stage, bit reversal by the reversed counter. Gives both forms of the phase: the angle phi
// (atan2, 0 where the floor applied or the energy is 0) and the flag phase_zero of the same
// lines. n = 1024 or 256.
void ReferenceFft(double* x_r, double* x_i, double* energy, double* phi, bool* phase_zero, int n);

// The two forms of the prediction: from the angles of the last two blocks with sin and cos, or
// from their unit phasors with + - * / and square roots only.
enum class PredictionForm { kAngles, kPhasors };

struct ReferenceModel {
  ReferenceModel();
  double r[2][2][513] = {};
  double phi_sav[2][2][513] = {};  // the angles' history
  double ur[2][2][513];            // the phasors' history, (1, 0) when cleared
  double ui[2][2][513] = {};
  int slot_cur = 0;
  int slot_prev = 1;
  int slot_prev2 = 0;
  double snrtmp[2][32] = {};  // the ratios of each block of the last call
  // The working arrays of the last block analysed (lines 0 to 512, partitions 0 to 62), kept so
  // that a test can compare what the ratios may hide: a clamped cb masks any error in c.
  double energy[513] = {};
  double phi[513] = {};
  bool phase_zero[513] = {};
  double re[513] = {};
  double im[513] = {};
  double c[513] = {};
  double fthr[513] = {};
  double grouped_e[63] = {};
  double grouped_c[63] = {};
  double ecb[63] = {};
  double cb[63] = {};
  double bc[63] = {};
  double nb[63] = {};
};

// One analysis call over 1152 new samples.
void ReferenceAnalyze(ReferenceModel& model, const ReferenceTables& t, const std::int16_t* samples,
                      std::int16_t* psy_samples, int channel, double ratios[32],
                      PredictionForm form);

}  // namespace quillfen

#endif  // QUILLFEN_TESTS_PSYCHO_REFERENCE_MODEL_H_
