// The quantizer's code loop built for AVX-512 (see encoder/CMakeLists.txt):
// eight subbands of one sample row at a time, each lane computing what Quantizer::Code in
// quantizer.cc computes for its subband, step for step: the same quotient (an IEEE division),
// the same products and sums (each rounded, none fused), the same truncation and clipping.
#include <immintrin.h>

#include "encoder/internal/quantizer_kernels.h"

namespace quillfen {

namespace {

constexpr int kGroups = kSubbands / 8;

// One channel's quantizers side by side. An entry without allocation (or at or above the
// subband limit) gets neutral constants and a clear mask bit: its codes are not stored.
struct Lanes {
  alignas(64) double scale[kSubbands];
  alignas(64) double a[kSubbands];
  alignas(64) double b[kSubbands];
  alignas(64) double topBit[kSubbands];
  alignas(64) double steps[kSubbands];
  alignas(32) std::int32_t topBitCode[kSubbands];
  alignas(32) std::int32_t highest[kSubbands];
  __mmask8 allocated[kGroups];
};

}  // namespace

bool QuantizeCodesAvx512(const ScaleIndexArray& scaleIndex, const SubbandSamples& sbSample,
                         const AllocationArray& allocation, SampleCodeArray& subband,
                         const FrameConfig& config) {
  const AllocationTable& table = *config.allocationTable;
  const std::int32_t limit = config.subbandLimit;
  const __m512d one = _mm512_set1_pd(1.0);
  const __m512d minusOne = _mm512_set1_pd(-1.0);
  const __m512d zero = _mm512_setzero_pd();
  const __m256i zeroCode = _mm256_setzero_si256();
  __mmask8 beyond = 0;
  for (std::int32_t c = 0; c < config.channelCount; ++c) {
    Lanes lanes;
    for (int g = 0; g < kGroups; ++g) lanes.allocated[g] = 0;
    for (int s = 0; s < kSubbands; ++s) {
      const std::int32_t k = s < limit ? allocation[c][s] : 0;
      lanes.a[s] = 0.0;
      lanes.b[s] = 0.0;
      lanes.topBit[s] = 1.0;
      lanes.steps[s] = 1.0;
      lanes.topBitCode[s] = 1;
      lanes.highest[s] = 0;
      if (k == 0) continue;
      const AllocationEntry& e = table.entry[s][k];
      const std::int32_t top = std::int32_t{1} << (kQuantCodeBits[e.quantClass] - 1);
      lanes.a[s] = kQuantCoefficientA[e.quantClass];
      lanes.b[s] = kQuantCoefficientB[e.quantClass];
      lanes.topBit[s] = static_cast<double>(top);
      lanes.steps[s] = static_cast<double>(e.steps);
      lanes.topBitCode[s] = top;
      lanes.highest[s] = e.steps - 1;
      lanes.allocated[s / 8] = static_cast<__mmask8>(lanes.allocated[s / 8] | (1u << (s % 8)));
    }
    for (int p = 0; p < kParts; ++p) {
      for (int s = 0; s < kSubbands; ++s) {
        const bool used = ((lanes.allocated[s / 8] >> (s % 8)) & 1) != 0;
        lanes.scale[s] = used ? kScaleFactorTable[scaleIndex[c][p][s]] : 1.0;
      }
      for (int g = 0; g < kGroups; ++g) {
        const __mmask8 mask = lanes.allocated[g];
        if (mask == 0) continue;
        const int s0 = 8 * g;
        const __m512d scale = _mm512_load_pd(lanes.scale + s0);
        const __m512d a = _mm512_load_pd(lanes.a + s0);
        const __m512d b = _mm512_load_pd(lanes.b + s0);
        const __m512d topBit = _mm512_load_pd(lanes.topBit + s0);
        const __m512d steps = _mm512_load_pd(lanes.steps + s0);
        const __m256i topBitCode =
            _mm256_load_si256(reinterpret_cast<const __m256i*>(lanes.topBitCode + s0));
        const __m256i highest =
            _mm256_load_si256(reinterpret_cast<const __m256i*>(lanes.highest + s0));
        for (int j = 0; j < kSamplesPerPart; ++j) {
          const __m512d x = _mm512_div_pd(_mm512_loadu_pd(sbSample[c][p][j] + s0), scale);
          beyond |= _mm512_mask_cmp_pd_mask(mask, _mm512_abs_pd(x), one, _CMP_GT_OQ);
          const __m512d raw = _mm512_add_pd(_mm512_mul_pd(a, x), b);
          const __mmask8 negative = _mm512_cmp_pd_mask(raw, zero, _CMP_LT_OQ);
          // y = raw + 1 where negative, raw + 0.0 elsewhere, as the scalar form adds.
          const __m512d y = _mm512_add_pd(raw, _mm512_maskz_mov_pd(negative, one));
          // Held to [-1, steps] before the truncation: the clipping below then gives the codes
          // of the scalar form's wide truncation (see Quantizer::Code).
          __m512d v = _mm512_mul_pd(y, topBit);
          v = _mm512_maskz_max_pd(0xFF, v, minusOne);
          v = _mm512_maskz_min_pd(0xFF, v, steps);
          __m256i code = _mm512_maskz_cvttpd_epi32(0xFF, v);
          code = _mm256_or_si256(code, _mm256_mask_mov_epi32(topBitCode, negative, zeroCode));
          code = _mm256_min_epi32(code, highest);
          code = _mm256_max_epi32(code, zeroCode);
          _mm256_mask_storeu_epi32(subband[c][p][j] + s0, mask, code);
        }
      }
    }
  }
  return beyond != 0;
}

}  // namespace quillfen
