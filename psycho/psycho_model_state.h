// PsychoModelState: the spectral history of one encoder's psychoacoustic model.
//
// Each encoder (one per filter) holds its own: cleared at creation, carried from frame to frame
// and from capture to capture of that encoder, never shared. The model's constant tables are
// process-wide and read-only (psycho_tables.h). About 100 KiB, meant to be held by value.
#ifndef QUILLFEN_PSYCHO_PSYCHO_MODEL_STATE_H_
#define QUILLFEN_PSYCHO_PSYCHO_MODEL_STATE_H_

#include <cstdint>

#include "psycho/model_geometry.h"
#include "psycho/psycho_workspace.h"

namespace quillfen {

struct PsychoModelState {
  PsychoModelState();

  // Magnitude of each line of the two past blocks, per channel and slot, and its phase as a unit
  // phasor (ur, ui): (1, 0) where the phase is 0, the magnitude is 0, or nothing was analysed.
  double r[kPsyChannels][2][kPsyLines] = {};
  double ur[kPsyChannels][2][kPsyLines];
  double ui[kPsyChannels][2][kPsyLines] = {};
  // Slot selectors, shared by both channels.
  std::int32_t slot_cur = 0;
  std::int32_t slot_prev = 1;
  std::int32_t slot_prev2 = 0;
  // Scratch of one call; holds nothing between calls.
  PsychoWorkspace work;
};

inline PsychoModelState::PsychoModelState() {
  for (auto& channel : ur) {
    for (auto& slot : channel) {
      for (double& v : slot) v = 1.0;
    }
  }
}

}  // namespace quillfen

#endif  // QUILLFEN_PSYCHO_PSYCHO_MODEL_STATE_H_
