// The converter's bulk loop in AVX-512 (resampler_avx512.cc), for ConvertPairs
// (resampler.cc) only: on 64-bit x86 hosts, where QUILLFEN_CAPTURE_AVX512_KERNELS is defined,
// and only where the processor runs AVX-512F.
#ifndef QUILLFEN_CAPTURE_RESAMPLER_KERNELS_H_
#define QUILLFEN_CAPTURE_RESAMPLER_KERNELS_H_

#include <cstdint>

namespace quillfen {

// Makes `groups` x 8 output samples per channel into left[0 ..] and right[0 ..], each the value
// the scalar loop gives: from the instant at `position` (1 or more, in pairs of the buffer at
// `pairs`) and `phase` (0 to kPhaseOne), which are moved on past the last sample made. Requires
// every sample's later pair to lie inside the buffer.
void ConvertGroupsAvx512(const std::uint8_t* pairs, std::int32_t& position, std::uint32_t& phase,
                         std::int16_t* left, std::int16_t* right, int groups);

}  // namespace quillfen

#endif  // QUILLFEN_CAPTURE_RESAMPLER_KERNELS_H_
