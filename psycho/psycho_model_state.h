// PsychoModelState: the spectral history of one encoder's psychoacoustic model, and the scratch
// arrays of its analysis.
//
// Each encoder (one per filter) holds its own: zero at creation, carried from frame to frame
// and from capture to capture of that encoder, never shared. The model's constant tables are
// process-wide and read-only (psycho_tables.h). About 70 KiB, meant to be held by value.
#ifndef QUILLFEN_PSYCHO_PSYCHO_MODEL_STATE_H_
#define QUILLFEN_PSYCHO_PSYCHO_MODEL_STATE_H_

#include <cstdint>

namespace quillfen {

constexpr int kPsyChannels = 2;
constexpr int kPsyLines = 513;          // lines 0 to 512 of a 1024-point spectrum
constexpr int kPsyBlockLen = 1024;      // samples of one analysed block
constexpr int kPsyPartitionCount = 63;  // partitions of the lines at 44100 Hz
constexpr int kPsySubbandCount = 32;

// The working arrays of one PsychoAnalyze call, kept with the model so that the per-frame path
// allocates nothing. A call writes every element before it reads it; nothing carries over.
struct PsychoWorkspace {
  double wsamp_r[kPsyBlockLen] = {};  // windowed block, then transform scratch
  double wsamp_i[kPsyBlockLen] = {};  // its zero imaginary part, then scratch
  double energy[kPsyLines] = {};      // line energies (lines above 512 are never computed)
  double phi[kPsyLines] = {};         // line phases
  double c[kPsyLines] = {};           // unpredictability of each line
  double fthr[kPsyLines] = {};        // masking threshold of each line
  double grouped_e[kPsyPartitionCount] = {};
  double grouped_c[kPsyPartitionCount] = {};
  double ecb[kPsyPartitionCount] = {};
  double cb[kPsyPartitionCount] = {};
  double bc[kPsyPartitionCount] = {};
  double nb[kPsyPartitionCount] = {};
  double snrtmp[2][kPsySubbandCount] = {};  // the ratios of each block
};

struct PsychoModelState {
  // Magnitude and phase of each line of the two past blocks, per channel and slot.
  double r[kPsyChannels][2][kPsyLines] = {};
  double phi_sav[kPsyChannels][2][kPsyLines] = {};
  // Slot selectors, shared by both channels.
  std::int32_t slot_cur = 0;
  std::int32_t slot_prev = 1;
  std::int32_t slot_prev2 = 0;
  // Scratch of one call; holds nothing between calls.
  PsychoWorkspace work;
};

}  // namespace quillfen

#endif  // QUILLFEN_PSYCHO_PSYCHO_MODEL_STATE_H_
