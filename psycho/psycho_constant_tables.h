// Constant data of the psychoacoustic model (defined in psycho_constant_tables.cc with origins).
#ifndef QUILLFEN_PSYCHO_PSYCHO_CONSTANT_TABLES_H_
#define QUILLFEN_PSYCHO_PSYCHO_CONSTANT_TABLES_H_

namespace quillfen {

constexpr int kBandEdgeCount = 27;
constexpr int kMinSnrCount = 27;

// `band_edge_hz`: critical-band edges in Hz; entry k is the lower edge of bark k.
extern const double kBandEdgeHz[kBandEdgeCount];

// `min_snr_db`: the lowest required signal-to-noise ratio in dB, by rounded bark value 0 to 26.
extern const double kMinSnrDb[kMinSnrCount];

// Noise-masking-tone level in dB: the required ratio of a noise-like partition.
constexpr double kNoiseMaskingToneDb = 5.5;

// A threshold-in-quiet table held as runs of equal values. Group g covers `count` runs of
// `runLength` lines each, starting at line `firstLine`; run n takes values[n].
struct AbsthrRuns {
  int firstLine;
  int runLength;
  int count;
  const double* values;
};

// Threshold-in-quiet table 1 (44100 Hz): six groups that cover lines 0 to 512 in order.
constexpr int kAbsthrTable1RunGroups = 6;
extern const AbsthrRuns kAbsthrTable1Runs[kAbsthrTable1RunGroups];

}  // namespace quillfen

#endif  // QUILLFEN_PSYCHO_PSYCHO_CONSTANT_TABLES_H_
