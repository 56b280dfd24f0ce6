// The builds of the transform's kernels (fft.cc): the fused double stage of the early stages,
// for the stage pairs of any span, of spans that are multiples of 32 and of span 16, and the
// analysis' last two stages. The baseline build runs the double stage on SSE2 pairs and the
// last stages in scalar code; where the build has QUILLFEN_VECTOR_KERNELS, AVX runs fours and
// AVX-512 eights and its own last stages. Every build gives the bits of the baseline; the
// transform runs the build of the process's kernel level (common/kernel_level.h).
#ifndef QUILLFEN_PSYCHO_INTERNAL_FFT_KERNELS_H_
#define QUILLFEN_PSYCHO_INTERNAL_FFT_KERNELS_H_

#include <cstdint>
#include <span>

#include "common/kernel_level.h"

namespace quillfen {

// The stage pair's rotation factors and geometry, as fft.cc's plan holds them.
struct DoubleStageArgs {
  int n;              // transform size
  int a;              // span of the first stage
  const double* w1r;  // rotation factors of the first stage (a / 2 of them)
  const double* w1i;
  const double* w2r;  // rotation factors of the second stage (a / 4 of them)
  const double* w2i;
};

using DoubleStageFn = void (*)(const DoubleStageArgs& s, double* re, double* im);

// Stages k and k + 1 in one pass over re and im. Within a group of stage k (span a, half h),
// the four points j, j + h/2, j + h and j + 3h/2 meet only each other in the two stages: stage
// k pairs j with j + h and j + h/2 with j + 3h/2, stage k + 1 pairs j with j + h/2 and j + h
// with j + 3h/2. Each point thus goes through the very operations of two separate passes, in
// the same order, with one load and one store instead of two. Requires a / 4 to be a multiple
// of 4 (true for the stage pairs of both sizes).
void DoubleStagePairs(const DoubleStageArgs& s, double* re, double* im);
// The wider builds, present with QUILLFEN_VECTOR_KERNELS, each only at or above its level:
void DoubleStageAvx(const DoubleStageArgs& s, double* re, double* im);
// Only where a / 4 is a multiple of 8.
void DoubleStageAvx512(const DoubleStageArgs& s, double* re, double* im);
// Only where a = 16 (and n a multiple of 32).
void DoubleStageAvx512Span16(const DoubleStageArgs& s, double* re, double* im);

// The analysis' last two stages for lines 0 to 511 in AVX-512 (fft_final_avx512.cc; only at
// that level), for n = 1024: re and im after the early stages, wr and wi the span-4 stage's two
// rotation factors, bitrev the transform's bit reversal. Writes those lines' spectrum, energy
// and phase-zero flags with the bits of the scalar loop.
using LowerLinesFinalFn = void (*)(const double* re, const double* im, const double* wr,
                                   const double* wi, const std::uint16_t* bitrev, double* lineRe,
                                   double* lineIm, double* energy, bool* phaseZero);
void LowerLinesFinalAvx512(const double* re, const double* im, const double* wr, const double* wi,
                           const std::uint16_t* bitrev, double* lineRe, double* lineIm,
                           double* energy, bool* phaseZero);

struct FftKernels {
  const char* name;
  KernelLevel level;  // the lowest level that runs it
  DoubleStageFn doubleStage;
  DoubleStageFn wideDoubleStage;      // for spans that are multiples of 32
  DoubleStageFn span16DoubleStage;    // for span 16
  LowerLinesFinalFn lowerLinesFinal;  // null: the scalar loop of fft.cc
};

// Every build this library carries, in ascending level. The array lives for the process.
std::span<const FftKernels> FftKernelBuilds();

// The build the transform runs in this process: PickKernelBuild of FftKernelBuilds() at
// ActiveKernelLevel(), chosen on the first call.
const FftKernels& ChosenFftKernels();

}  // namespace quillfen

#endif  // QUILLFEN_PSYCHO_INTERNAL_FFT_KERNELS_H_
