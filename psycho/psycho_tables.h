// The psychoacoustic model's tables at 44100 Hz that are built by arithmetic alone: threshold in
// quiet, line-to-partition map, partition bark values, tone-masking-noise levels, and values
// derived from them and from the generated tables (generated_tables.h: window, rotations,
// spreading matrix and row sums) for the analysis' speed.
//
// The tables are built for 44100 Hz once per process, by whichever thread asks first (the
// others wait); they are never changed or freed and are shared read-only by every model
// instance of the process.
#ifndef QUILLFEN_PSYCHO_PSYCHO_TABLES_H_
#define QUILLFEN_PSYCHO_PSYCHO_TABLES_H_

#include "psycho/generated_tables.h"
#include "psycho/model_geometry.h"

namespace quillfen {

constexpr int kPsySamplingRateHz = 44100;

// The spreading sums of the analysis run over groups of rows side by side.
constexpr int kSpreadRowGroup = 4;
constexpr int kSpreadRowGroups = (kPsyPartitionCount + kSpreadRowGroup - 1) / kSpreadRowGroup;
constexpr int kSpreadRowsPadded = kSpreadRowGroups * kSpreadRowGroup;

struct PsychoTables {
  int absthrTable = 0;                    // the threshold-in-quiet table in use: 1
  double absthr[kPsyLines] = {};          // threshold in quiet per line, as an FFT energy
  int partition[kPsyLines] = {};          // partition (0 to 62) of each line
  int numlines[kPsyPartitionCount] = {};  // lines per partition
  double cbval[kPsyPartitionCount] = {};  // mean bark value of each partition's lines
  double tmn[kPsyPartitionCount] = {};    // tone-masking-noise level per partition, dB

  // Derived from the tables above for the analysis' speed; each value is computed exactly as the
  // analysis would compute it, so using it changes no bit.
  int firstLine[kPsyPartitionCount] = {};    // first line of each partition
  int spreadBegin[kPsyPartitionCount] = {};  // row i of kSpreading is non-zero exactly in columns
  int spreadEnd[kPsyPartitionCount] = {};    //   spreadBegin[i] <= j < spreadEnd[i]
  // kSpreading by column, rows padded to a multiple of kSpreadRowGroup with zero weights, and for
  // each group of kSpreadRowGroup rows the columns that hold a non-zero weight of any of its rows.
  double sByColumn[kPsyPartitionCount][kSpreadRowsPadded] = {};
  int groupBegin[kSpreadRowGroups] = {};
  int groupEnd[kSpreadRowGroups] = {};
  double minSnr[kPsyPartitionCount] = {};     // min_snr_db of the partition's rounded bark value
  double nbDivisor[kPsyPartitionCount] = {};  // kSpreadingRowSums * numlines
  double bcTonal[kPsyPartitionCount] = {};    // bc of a partition whose cb is clamped to 0.05
  double bcNoisy[kPsyPartitionCount] = {};    // bc of a partition whose cb is clamped to 0.5
};

// Fills absthr[0..512] with threshold-in-quiet table `table`, in line order.
//   table: 1 is the only table. Any other number writes "absthr table: Not valid table
//          number\n" to standard output, leaves absthr as it was and returns false.
[[nodiscard]] bool LoadAbsthrTable(double absthr[kPsyLines], int table);

// The model's tables, checked against the caller's sampling frequency.
//   samplingFrequencyHz: rounded to the nearest integer (add 0.5, truncate); 44100 is the only
//          rate the tables exist for.
// Returns the process-wide tables for 44100 Hz, building them on the first call that reaches
// this point. Any other rate writes "error, invalid sampling frequency: %d Hz\n" (with the
// rounded value) to standard output and returns nullptr, building and touching nothing.
[[nodiscard]] const PsychoTables* PsychoSetup(double samplingFrequencyHz);

// Builds a private set of the tables into `tables`, as PsychoSetup builds the process-wide set;
// for checking that set.
void BuildPsychoTables(PsychoTables& tables);

}  // namespace quillfen

#endif  // QUILLFEN_PSYCHO_PSYCHO_TABLES_H_
