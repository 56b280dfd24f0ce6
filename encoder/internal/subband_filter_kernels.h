// The inner loops of the analysis filterbank, in every build this library carries: a portable
// one, an SSE2 one where the compiler targets SSE2 (every x86 build), and, where the build has
// QUILLFEN_VECTOR_KERNELS, AVX and AVX-512 ones.
// The filterbank runs the build of the process's kernel level (common/kernel_level.h).
//
// Each build works on independent lanes (window taps, folded columns, subbands) and keeps
// every sum in its written order, so all of them compute the same bits: no fused
// multiply-add (the build sets -ffp-contract=off and the intrinsics used multiply and add
// separately), no reordering of any sum.
#ifndef QUILLFEN_ENCODER_INTERNAL_SUBBAND_FILTER_KERNELS_H_
#define QUILLFEN_ENCODER_INTERNAL_SUBBAND_FILTER_KERNELS_H_

#include <cstdint>
#include <span>

#include "common/kernel_level.h"
#include "encoder/internal/subband_filter.h"

namespace quillfen {

// block[31 - i] = in[i] x 2^-15, for i = 0 to 31: a block of new samples into the history,
// the first of them as the oldest.
using ShiftInKernelFn = void (*)(const std::int16_t* in, double* block);
// z[i] = x[(i + offset) mod 512] x window[i], for i = 0 to 511; offset is a multiple of 32.
using WindowKernelFn = void (*)(const double* x, std::int32_t offset, const double* window,
                                double* z);
// y[k] = 0.0 + z[k] + z[k + 64] + ... + z[k + 448] (in that order), then s[i] = sum over
// ascending k of M[i][k] x y[k] from 0.0, with the matrix given column by column
// (byColumn[k][i] = M[i][k]).
using ProductKernelFn = void (*)(const double* z, const double (*byColumn)[kSubbands], double* s);

// The window and the product in one: s from the ring x at `offset` (as WindowKernelFn takes
// them), the bits of window then product, without writing the windowed values anywhere.
using WindowProductKernelFn = void (*)(const double* x, std::int32_t offset, const double* window,
                                       const double (*byColumn)[kSubbands], double* s);

struct FilterKernels {
  const char* name;
  KernelLevel level;  // the lowest level that runs it
  ShiftInKernelFn shiftIn;
  WindowKernelFn window;
  ProductKernelFn product;
  WindowProductKernelFn windowProduct;
};

// Every build this library carries, in ascending level, the portable one first (a build below
// another of the same level is there to be tested against). The array lives for the process.
std::span<const FilterKernels> FilterKernelBuilds();

// The build the filterbank runs in this process: PickKernelBuild of FilterKernelBuilds() at
// ActiveKernelLevel(), chosen on the first call.
const FilterKernels& ChosenFilterKernels();

// The AVX and AVX-512 builds (subband_filter_avx.cc, subband_filter_avx512.cc, compiled for
// those levels): present with QUILLFEN_VECTOR_KERNELS; call them only at or above their level.
void WindowKernelAvx(const double* x, std::int32_t offset, const double* window, double* z);
void ProductKernelAvx(const double* z, const double (*byColumn)[kSubbands], double* s);
void ShiftInKernelAvx512(const std::int16_t* in, double* block);
void WindowKernelAvx512(const double* x, std::int32_t offset, const double* window, double* z);
void ProductKernelAvx512(const double* z, const double (*byColumn)[kSubbands], double* s);
void WindowProductKernelAvx512(const double* x, std::int32_t offset, const double* window,
                               const double (*byColumn)[kSubbands], double* s);

}  // namespace quillfen

#endif  // QUILLFEN_ENCODER_INTERNAL_SUBBAND_FILTER_KERNELS_H_
