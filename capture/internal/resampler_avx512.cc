// The converter's bulk loop built for AVX-512 (see capture/CMakeLists.txt): eight output
// instants at once. Instant n after one at position p and phase f lies at total T = f + n step
// (in units of 2^-30 pairs past pair p - 1), i.e. (T - 1) >> 30 pairs on with the phase
// T - that x 2^30: the result of n steps of the scalar loop, each of which leaves the phase in
// (0, kPhaseOne]. Each sample is then the scalar loop's integer interpolation of its two pairs,
// which are adjacent: one 64-bit gather brings both.
#include <immintrin.h>

#include "capture/internal/resampler_kernels.h"
#include "capture/resampler.h"

// The unmasked forms of this compiler's 512-bit intrinsics pass an undefined placeholder vector
// as the masked-off source, which -W(maybe-)uninitialized reports once they are inlined; no lane of
// it is ever selected.
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

namespace quillfen {

void ConvertGroupsAvx512(const std::uint8_t* pairs, std::int32_t& position, std::uint32_t& phase,
                         std::int16_t* left, std::int16_t* right, int groups) {
  constexpr long long kStep = kResampleStep;
  const __m512i steps =
      _mm512_set_epi64(7 * kStep, 6 * kStep, 5 * kStep, 4 * kStep, 3 * kStep, 2 * kStep, kStep, 0);
  const __m512i one = _mm512_set1_epi64(1);
  for (int g = 0; g < groups; ++g) {
    // Lane 0 is the instant itself (its phase may be 0 or kPhaseOne, unreduced); lanes 1 to 7
    // are reduced into (0, kPhaseOne].
    const __m512i total = _mm512_add_epi64(_mm512_set1_epi64(phase), steps);
    const __m512i reduced = _mm512_srli_epi64(_mm512_sub_epi64(total, one), 30);
    const __m512i moves = _mm512_mask_blend_epi64(0x01, reduced, _mm512_setzero_si512());
    const __m512i phases = _mm512_sub_epi64(total, _mm512_slli_epi64(moves, 30));
    const __m512i weights = _mm512_srli_epi64(phases, 14);  // 0 to 65536
    // Earlier pair at position + moves - 1, later pair right after it.
    const __m256i index =
        _mm512_cvtepi64_epi32(_mm512_add_epi64(_mm512_set1_epi64(position - 1), moves));
// Unoptimised, this compiler's gather intrinsic is a macro that passes its all-ones mask through
// a char, which -Wsign-conversion reports at the call.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wsign-conversion"
    const __m512i both = _mm512_i32gather_epi64(index, pairs, 4);
#pragma GCC diagnostic pop
    // Lanes: bits 0-15 earlier left, 16-31 earlier right, 32-47 later left, 48-63 later right.
    const __m512i earlierLeft = _mm512_srai_epi64(_mm512_slli_epi64(both, 48), 48);
    const __m512i earlierRight = _mm512_srai_epi64(_mm512_slli_epi64(both, 32), 48);
    const __m512i laterLeft = _mm512_srai_epi64(_mm512_slli_epi64(both, 16), 48);
    const __m512i laterRight = _mm512_srai_epi64(both, 48);
    // earlier + floor((later - earlier) x weight / 65536): the product spans 33 bits.
    const __m512i outLeft = _mm512_add_epi64(
        earlierLeft,
        _mm512_srai_epi64(_mm512_mul_epi32(_mm512_sub_epi64(laterLeft, earlierLeft), weights), 16));
    const __m512i outRight = _mm512_add_epi64(
        earlierRight,
        _mm512_srai_epi64(_mm512_mul_epi32(_mm512_sub_epi64(laterRight, earlierRight), weights),
                          16));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(left + 8 * g), _mm512_cvtepi64_epi16(outLeft));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(right + 8 * g), _mm512_cvtepi64_epi16(outRight));
    // On past the eighth instant: eight steps from this one.
    const std::uint64_t next = std::uint64_t{phase} + 8 * std::uint64_t{kResampleStep};
    const std::uint64_t advance = (next - 1) >> 30;
    position += static_cast<std::int32_t>(advance);
    phase = static_cast<std::uint32_t>(next - (advance << 30));
  }
}

}  // namespace quillfen
