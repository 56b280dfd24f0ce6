// Layer II bit allocation: shares a frame's bits among the subbands and channels by greedy
// mask-to-noise ratio, and writes the allocation fields.
//
// Each (channel, subband) below the subband limit starts with nothing transmitted and a
// mask-to-noise ratio MNR = -maskRatio. Repeatedly the entry with the lowest MNR (ties: lower
// subband, then channel 0) is offered its next allocation index; if the frame still holds the
// extra sample-code bits (12 x grouping x bits, less what the old index cost) and, on its
// first step, the 2 selection bits and 6 bits per transmitted scale factor, the step is taken
// and MNR = SNR of the new quantizer - maskRatio; otherwise the entry is closed. An entry is
// also closed at the top index of its allocation field. The loop ends when every entry is
// closed, so the bits are spent as far as any step fits, whatever the MNRs.
#ifndef QUILLFEN_ENCODER_INTERNAL_BIT_ALLOCATION_H_
#define QUILLFEN_ENCODER_INTERNAL_BIT_ALLOCATION_H_

#include <cstdint>

#include "encoder/internal/bitstream_writer.h"
#include "encoder/internal/frame_config.h"
#include "encoder/internal/scale_factors.h"

namespace quillfen {

// Layer II signal-to-noise ratios in dB (bit_allocation_tables.cc): index 0 for nothing
// transmitted, index q + 1 for quantization class q (0 to 16).
extern const double kSnrTable[18];

using MaskRatioArray = double[kChannels][kSubbands];

// Fills `allocation` for the channels and subbands of `config` (0 from the subband limit up)
// from the signal-to-mask ratios `maskRatio` (dB) and the selection codes `scaleSelect`.
// `availableBits` holds the frame's length in bits on entry; on return the bits that the
// header, the allocation fields, the selection codes, the scale factors and the sample codes
// leave free (the frame's stuffing). Requires a loaded allocation table in `config`.
void AllocateBits(const MaskRatioArray& maskRatio, const ScaleSelectArray& scaleSelect,
                  AllocationArray& allocation, std::int32_t& availableBits,
                  const FrameConfig& config);

// Writes allocation[c][s] in the width of subband s's allocation field, for the subbands below
// the subband limit (outer, ascending) and the channels (inner).
void WriteAllocation(const AllocationArray& allocation, const FrameConfig& config,
                     BitstreamWriter& writer);

}  // namespace quillfen

#endif  // QUILLFEN_ENCODER_INTERNAL_BIT_ALLOCATION_H_
