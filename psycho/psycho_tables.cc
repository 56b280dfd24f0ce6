#include "psycho/psycho_tables.h"

#include <climits>
#include <cmath>
#include <cstdio>

#include "psycho/masking_level.h"
#include "psycho/psycho_constant_tables.h"

namespace quillfen {

namespace {

// 2 pi / 1024 with pi = 3.14159265358979, as the window has always been computed.
constexpr double kWindowStep = 0.006135923151542559;
// A line opens a new partition when its bark exceeds the partition's first bark by more.
constexpr double kPartitionWidthBark = 0.33;

void MakeWindow(PsychoTables& t) {
  for (int i = 0; i < kPsyBlockLen; ++i) {
    t.window[i] = 0.5 * (1.0 - std::cos((i - 0.5) * kWindowStep));
  }
}

// Bark value of each line: linear between the critical-band edges.
void MakeLineBarks(double sampling_hz, double line_bark[kPsyLines]) {
  const double spacing = sampling_hz * 0.0009765625;
  for (int i = 0; i < kPsyLines; ++i) {
    const double f = i * spacing;
    int k = 1;
    while (f > kBandEdgeHz[k]) ++k;  // the last edge lies far above 22050 Hz
    line_bark[i] = (k - 1) + (f - kBandEdgeHz[k - 1]) / (kBandEdgeHz[k] - kBandEdgeHz[k - 1]);
  }
}

// Groups the lines into partitions of about a third of a bark. Every rate that rounds to 44100 Hz
// yields exactly kPsyPartitionCount partitions (the partition edges lie farther from the
// threshold than half a hertz can move the line barks); the caller admits no other rate.
void MakePartitions(const double line_bark[kPsyLines], PsychoTables& t) {
  int part = 0;
  int count = 1;
  double lower_bark = line_bark[0];
  t.partition[0] = 0;
  t.cbval[0] = line_bark[0];
  t.first_line[0] = 0;
  for (int i = 1; i < kPsyLines; ++i) {
    if (line_bark[i] - lower_bark > kPartitionWidthBark) {
      t.cbval[part] /= count;
      t.numlines[part] = count;
      ++part;
      t.partition[i] = part;
      t.cbval[part] = line_bark[i];
      t.first_line[part] = i;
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

void MakeSpreading(PsychoTables& t) {
  for (int i = 0; i < kPsyPartitionCount; ++i) {
    for (int j = 0; j < kPsyPartitionCount; ++j) {
      const double x = 1.05 * (t.cbval[i] - t.cbval[j]);
      double tx = 0.0;
      if (x >= 0.5 && x <= 2.5) {
        const double u = x - 0.5;
        tx = 8.0 * (u * u - 2.0 * u);
      }
      const double y = x + 0.474;
      const double v = 15.811389 + 7.5 * y - 17.5 * std::sqrt(1.0 + y * y);
      t.s[i][j] = (v <= -100.0) ? 0.0 : std::exp(0.2302585093 * (v + tx));
    }
  }
  for (int j = 0; j < kPsyPartitionCount; ++j) {
    t.tmn[j] = t.cbval[j] + 15.5;
    if (t.tmn[j] < 24.5) t.tmn[j] = 24.5;
    double sum = 0.0;
    for (int k = 0; k < kPsyPartitionCount; ++k) sum += t.s[j][k];
    t.rnorm[j] = sum;
  }
}

// The values the analysis would otherwise recompute in every block.
void MakeDerived(PsychoTables& t) {
  for (int i = 0; i < kPsyPartitionCount; ++i) {
    // v falls monotonically on both sides of its peak, so the non-zero weights of a row are one
    // run of columns; zeros skipped or added change no sum of finite terms either way.
    int begin = 0;
    while (begin < kPsyPartitionCount && t.s[i][begin] == 0.0) ++begin;
    int end = kPsyPartitionCount;
    while (end > begin && t.s[i][end - 1] == 0.0) --end;
    t.spread_begin[i] = begin;
    t.spread_end[i] = end;

    for (int j = 0; j < kPsyPartitionCount; ++j) t.s_by_column[j][i] = t.s[i][j];

    t.min_snr[i] = kMinSnrDb[static_cast<int>(t.cbval[i] + 0.5)];
    t.nb_divisor[i] = t.rnorm[i] * t.numlines[i];
    t.bc_tonal[i] = MaskingPowerRatio(kTonalityLowCb, t.tmn[i], t.min_snr[i]);
    t.bc_noisy[i] = MaskingPowerRatio(kTonalityHighCb, t.tmn[i], t.min_snr[i]);
  }
}

// The columns each group of rows has to visit: the union of its rows' non-zero runs.
void MakeSpreadGroups(PsychoTables& t) {
  for (int g = 0; g < kSpreadRowGroups; ++g) {
    int begin = kPsyPartitionCount;
    int end = 0;
    for (int i = g * kSpreadRowGroup; i < (g + 1) * kSpreadRowGroup && i < kPsyPartitionCount;
         ++i) {
      if (t.spread_begin[i] < begin) begin = t.spread_begin[i];
      if (t.spread_end[i] > end) end = t.spread_end[i];
    }
    t.group_begin[g] = begin;
    t.group_end[g] = (end > begin) ? end : begin;
  }
}

void BuildTables(double sampling_hz, PsychoTables& t) {
  t.absthr_table = 1;
  LoadAbsthrTable(t.absthr, 1);
  MakeWindow(t);
  double line_bark[kPsyLines];
  MakeLineBarks(sampling_hz, line_bark);
  MakePartitions(line_bark, t);
  MakeSpreading(t);
  MakeDerived(t);
  MakeSpreadGroups(t);
}

// Static storage, so the one-time build needs no memory that could be missing; the guard of
// `built` makes the first caller build (at its own rate) while any other waits, and publishes
// the finished tables to every thread.
const PsychoTables& BuiltTables(double sampling_hz) {
  static PsychoTables storage;
  static const bool built = (BuildTables(sampling_hz, storage), true);
  static_cast<void>(built);
  return storage;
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
      const int first = group.first_line + n * group.run_length;
      for (int i = 0; i < group.run_length; ++i) absthr[first + i] = group.values[n];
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
  return &BuiltTables(samplingFrequencyHz);
}

bool BuildPsychoTables(double samplingFrequencyHz, PsychoTables& tables) {
  if (RoundedRate(samplingFrequencyHz) != kPsySamplingRateHz) return false;
  BuildTables(samplingFrequencyHz, tables);
  return true;
}

}  // namespace quillfen
