#include "psycho/psycho_tables.h"

#include <climits>
#include <cstdio>
#include <cstdlib>

#include "psycho/generated_tables.h"
#include "psycho/masking_level.h"
#include "psycho/psycho_constant_tables.h"

namespace quillfen {

namespace {

// A line opens a new partition when its bark exceeds the partition's first bark by more.
constexpr double kPartitionWidthBark = 0.33;

// Bark value of each line: linear between the critical-band edges.
void MakeLineBarks(int samplingRateHz, double line_bark[kPsyLines]) {
  const double spacing = samplingRateHz * 0.0009765625;
  for (int i = 0; i < kPsyLines; ++i) {
    const double f = i * spacing;
    int k = 1;
    while (f > kBandEdgeHz[k]) ++k;  // the last edge lies far above 22050 Hz
    line_bark[i] = (k - 1) + (f - kBandEdgeHz[k - 1]) / (kBandEdgeHz[k] - kBandEdgeHz[k - 1]);
  }
}

// Groups the lines into partitions of about a third of a bark: exactly kPsyPartitionCount of
// them at 44100 Hz, the only rate the tables are built for.
void MakePartitions(const double line_bark[kPsyLines], PsychoTables& t) {
  int part = 0;
  int count = 1;
  double lower_bark = line_bark[0];
  t.partition[0] = 0;
  t.cbval[0] = line_bark[0];
  t.firstLine[0] = 0;
  for (int i = 1; i < kPsyLines; ++i) {
    if (line_bark[i] - lower_bark > kPartitionWidthBark) {
      t.cbval[part] /= count;
      t.numlines[part] = count;
      ++part;
      t.partition[i] = part;
      t.cbval[part] = line_bark[i];
      t.firstLine[part] = i;
      lower_bark = line_bark[i];
      count = 1;
    } else {
      t.partition[i] = part;
      t.cbval[part] += line_bark[i];
      ++count;
    }
  }
  t.numlines[part] = count;
  t.cbval[part] /= count;
}

void MakeToneMaskingLevels(PsychoTables& t) {
  for (int j = 0; j < kPsyPartitionCount; ++j) {
    t.tmn[j] = t.cbval[j] + 15.5;
    if (t.tmn[j] < 24.5) t.tmn[j] = 24.5;
  }
}

// The values the analysis would otherwise recompute in every block.
void MakeDerived(PsychoTables& t) {
  for (int i = 0; i < kPsyPartitionCount; ++i) {
    // v falls monotonically on both sides of its peak, so the non-zero weights of a row are one
    // run of columns; zeros skipped or added change no sum of finite terms either way.
    int begin = 0;
    while (begin < kPsyPartitionCount && kSpreading[i][begin] == 0.0) ++begin;
    int end = kPsyPartitionCount;
    while (end > begin && kSpreading[i][end - 1] == 0.0) --end;
    t.spreadBegin[i] = begin;
    t.spreadEnd[i] = end;

    for (int j = 0; j < kPsyPartitionCount; ++j) t.sByColumn[j][i] = kSpreading[i][j];

    t.minSnr[i] = kMinSnrDb[static_cast<int>(t.cbval[i] + 0.5)];
    t.nbDivisor[i] = kSpreadingRowSums[i] * t.numlines[i];
    t.bcTonal[i] = MaskingPowerRatio(kTonalityLowCb, t.tmn[i], t.minSnr[i]);
    t.bcNoisy[i] = MaskingPowerRatio(kTonalityHighCb, t.tmn[i], t.minSnr[i]);
  }
}

// The columns each group of rows has to visit: the union of its rows' non-zero runs.
void MakeSpreadGroups(PsychoTables& t) {
  for (int g = 0; g < kSpreadRowGroups; ++g) {
    int begin = kPsyPartitionCount;
    int end = 0;
    for (int i = g * kSpreadRowGroup; i < (g + 1) * kSpreadRowGroup && i < kPsyPartitionCount;
         ++i) {
      if (t.spreadBegin[i] < begin) begin = t.spreadBegin[i];
      if (t.spreadEnd[i] > end) end = t.spreadEnd[i];
    }
    t.groupBegin[g] = begin;
    t.groupEnd[g] = (end > begin) ? end : begin;
  }
}

void BuildTables(PsychoTables& t) {
  t.absthrTable = 1;
  // Table 1 is the one table there is, so the load is never refused; were it, the model would
  // run on a threshold in quiet it never had, so the process stops rather than go on.
  if (!LoadAbsthrTable(t.absthr, t.absthrTable)) std::abort();
  double line_bark[kPsyLines];
  MakeLineBarks(kPsySamplingRateHz, line_bark);
  MakePartitions(line_bark, t);
  MakeToneMaskingLevels(t);
  MakeDerived(t);
  MakeSpreadGroups(t);
}

// Static storage, so the one-time build needs no memory that could be missing; the guard of
// the local static makes the first caller build while any other waits, and publishes the
// finished tables to every thread. No caller's argument reaches the build.
const PsychoTables& BuiltTables() {
  static const PsychoTables* const tables = [] {
    static PsychoTables storage;
    BuildTables(storage);
    return &storage;
  }();
  return *tables;
}

// Nearest integer of a rate, saturating where the value has no int (NaN reads 0).
int RoundedRate(double hz) {
  const double r = hz + 0.5;
  if (!(r == r)) return 0;
  if (r >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (r <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(r);
}

}  // namespace

bool LoadAbsthrTable(double absthr[kPsyLines], int table) {
  if (table != 1) {
    std::printf("absthr table: Not valid table number\n");
    std::fflush(stdout);
    return false;
  }
  for (const AbsthrRuns& group : kAbsthrTable1Runs) {
    for (int n = 0; n < group.count; ++n) {
      const int first = group.firstLine + n * group.runLength;
      for (int i = 0; i < group.runLength; ++i) absthr[first + i] = group.values[n];
    }
  }
  return true;
}

const PsychoTables* PsychoSetup(double samplingFrequencyHz) {
  const int rate = RoundedRate(samplingFrequencyHz);
  if (rate != kPsySamplingRateHz) {
    std::printf("error, invalid sampling frequency: %d Hz\n", rate);
    std::fflush(stdout);
    return nullptr;
  }
  return &BuiltTables();
}

void BuildPsychoTables(PsychoTables& tables) { BuildTables(tables); }

}  // namespace quillfen
