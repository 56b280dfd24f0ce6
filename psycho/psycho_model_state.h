// PsychoModelState: the spectral history of one encoder's psychoacoustic model.
//
// Each encoder (one per filter) holds its own: zero at creation, carried from frame to frame
// and from capture to capture of that encoder, never shared. The model's constant tables are
// process-wide and read-only (psycho_tables.h). About 70 KiB, meant to be held by value.
#ifndef QUILLFEN_PSYCHO_PSYCHO_MODEL_STATE_H_
#define QUILLFEN_PSYCHO_PSYCHO_MODEL_STATE_H_

#include <cstdint>

#include "psycho/model_geometry.h"
#include "psycho/psycho_workspace.h"

namespace quillfen {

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
