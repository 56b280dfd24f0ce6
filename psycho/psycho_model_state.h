// PsychoModelState: the spectral history of one encoder's psychoacoustic model.
//
// Each encoder (one per filter) holds its own, never shared: cleared at creation and again at
// the start of every stream (ClearHistory), carried from frame to frame within a stream. The
// model's constant tables are process-wide and read-only (psycho_tables.h). About 100 KiB,
// meant to be held by value.
#ifndef QUILLFEN_PSYCHO_PSYCHO_MODEL_STATE_H_
#define QUILLFEN_PSYCHO_PSYCHO_MODEL_STATE_H_

#include <cstdint>

#include "psycho/model_geometry.h"
#include "psycho/psycho_workspace.h"

namespace quillfen {

struct PsychoModelState {
  PsychoModelState() { ClearHistory(); }
  // Puts the history back as a new state holds it: every magnitude 0, every phasor (1, 0), the
  // slot selectors 0, 1 and 0. The scratch is left alone: it holds nothing between calls.
  void ClearHistory();

  // Magnitude of each line of the two past blocks, per channel and slot, and its phase as a unit
  // phasor (ur, ui): (1, 0) where the phase is 0, the magnitude is 0, or nothing was analysed.
  double r[kPsyChannels][2][kPsyLines];
  double ur[kPsyChannels][2][kPsyLines];
  double ui[kPsyChannels][2][kPsyLines];
  // Slot selectors, shared by both channels.
  std::int32_t slot_cur;
  std::int32_t slot_prev;
  std::int32_t slot_prev2;
  // Scratch of one call; holds nothing between calls.
  PsychoWorkspace work;
};

inline void PsychoModelState::ClearHistory() {
  for (int ch = 0; ch < kPsyChannels; ++ch) {
    for (int slot = 0; slot < 2; ++slot) {
      for (int line = 0; line < kPsyLines; ++line) {
        r[ch][slot][line] = 0.0;
        ur[ch][slot][line] = 1.0;
        ui[ch][slot][line] = 0.0;
      }
    }
  }
  slot_cur = 0;
  slot_prev = 1;
  slot_prev2 = 0;
}

}  // namespace quillfen

#endif  // QUILLFEN_PSYCHO_PSYCHO_MODEL_STATE_H_
