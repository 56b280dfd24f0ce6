// FftEnergyPhase: the model's forward, unscaled, radix-2 decimation-in-frequency FFT, fused with
// the energy of every line and a flag for the lines whose phase counts as zero.
//
// The transform works in place on separate real and imaginary arrays. Butterfly stages use a
// rotation factor advanced by complex multiplication from one offset to the next (from the
// constant unit rotation of each stage, generated_tables.h, with pi = 3.14159265358979);
// the span-2 stage is fused with the outputs; a bit reversal puts all arrays in line order.
// The kernel is e^(-2 pi i n k / N): N samples of constant value c give energy (N c)^2 at line 0.
// No arc tangent is taken: a line's phase is the direction of (re, im), except on the lines
// flagged "phase zero", whose phase is 0 whatever re and im hold.
#ifndef QUILLFEN_PSYCHO_INTERNAL_FFT_H_
#define QUILLFEN_PSYCHO_INTERNAL_FFT_H_

#include "psycho/model_geometry.h"  // kFftSize, kFftSizeSmall

namespace quillfen {

constexpr double kFftEnergyFloor = 0.0005;

// Transforms one block and reports the energy of every line.
//   re, im:     n doubles each, the block (any finite values); overwritten with the complex
//               spectrum in line order (line k at index k).
//   energy:     n doubles, written: re^2 + im^2 of each line, in squared input units. Lines
//               0 to n/2 - 1 (the even positions of the last butterfly stage) are floored: an
//               energy <= 0.0005 reads 0.0005. Lines n/2 to n - 1 have no floor.
//   phaseZero:  n flags, written: true where the floor applied or the energy is exactly 0.
//   n:          1024 or 256.
// Returns true. Any other n is refused: "Error: Bad FFT Size in subs" and a line feed go to
// standard output, nothing is written, and the call returns false.
[[nodiscard]] bool FftEnergyPhase(double* re, double* im, double* energy, bool* phaseZero, int n);

// The analysis' own path through the same transform, for n = 1024: writes lines 0 to 512 only,
// bit for bit those of FftEnergyPhase, and leaves re and im as scratch (partly transformed, not
// in line order). The lines above 512 are never computed.
//   re, im:                1024 doubles each, the block; clobbered.
//   lineRe, lineIm:        513 doubles each, written: the spectrum of lines 0 to 512.
//   energy, phaseZero:     513 each, written for lines 0 to 512.
void FftEnergyPhaseLowerLines(double* re, double* im, double* lineRe, double* lineIm,
                              double* energy, bool* phaseZero);

}  // namespace quillfen

#endif  // QUILLFEN_PSYCHO_INTERNAL_FFT_H_
