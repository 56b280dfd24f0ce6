// The inner loops of the analysis filterbank, in every build this library carries: a portable
// one, an SSE2 one where the compiler targets SSE2 (both x86 builds, and the 32-bit Windows
// module's only vector path), and, on 64-bit x86 hosts, AVX and AVX-512 ones chosen at run
// time where the processor has them.
//
// Each build works on independent lanes (window taps, folded columns, subbands) and keeps
// every sum in its written order, so all of them compute the same bits: no fused
// multiply-add (the build sets -ffp-contract=off and the intrinsics used multiply and add
// separately), no reordering of any sum.
#ifndef QUILLFEN_ENCODER_SUBBAND_FILTER_KERNELS_H_
#define QUILLFEN_ENCODER_SUBBAND_FILTER_KERNELS_H_

#include <cstdint>

#include "encoder/subband_filter.h"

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
  ShiftInKernelFn shiftIn;
  WindowKernelFn window;
  ProductKernelFn product;
  WindowProductKernelFn windowProduct;
};

// The builds that this processor runs, the portable one first and the one the filterbank uses
// last. Never empty; the array lives for the process.
struct FilterKernelList {
  const FilterKernels* builds;
  int count;
};
FilterKernelList AvailableFilterKernels();

// The AVX and AVX-512 builds (subband_filter_avx.cc, subband_filter_avx512.cc, compiled with
// those instruction sets): present when QUILLFEN_AVX_KERNELS is defined; call them only where
// the processor and the system support the instruction set.
void WindowKernelAvx(const double* x, std::int32_t offset, const double* window, double* z);
void ProductKernelAvx(const double* z, const double (*byColumn)[kSubbands], double* s);
void ShiftInKernelAvx512(const std::int16_t* in, double* block);
void WindowKernelAvx512(const double* x, std::int32_t offset, const double* window, double* z);
void ProductKernelAvx512(const double* z, const double (*byColumn)[kSubbands], double* s);
void WindowProductKernelAvx512(const double* x, std::int32_t offset, const double* window,
                               const double (*byColumn)[kSubbands], double* s);

}  // namespace quillfen

#endif  // QUILLFEN_ENCODER_SUBBAND_FILTER_KERNELS_H_
