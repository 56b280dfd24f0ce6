// The frame configuration of a Layer II stream: what the encoder derives from the header when
// the stream opens (channels, the loaded allocation table and its subband limit).
#ifndef QUILLFEN_ENCODER_INTERNAL_FRAME_CONFIG_H_
#define QUILLFEN_ENCODER_INTERNAL_FRAME_CONFIG_H_

#include <cstdint>

#include "common/frame_geometry.h"
#include "common/named_buffer.h"
#include "encoder/internal/allocation_table.h"
#include "encoder/internal/frame_header.h"

namespace quillfen {

// The per-stream parameters derived from the header at open.
struct FrameConfig {
  FrameHeaderInfo* header = nullptr;           // the header of the same encoder state
  std::int32_t actualMode = 0;                 // header->mode at open
  AllocationTable* allocationTable = nullptr;  // the "alloc" buffer, owned, or none
  std::int32_t tableNumber = -1;               // -1 = none loaded, else 0, 1 or 2
  std::int32_t channelCount = 0;               // 1 when mode is 3, else 2
  std::int32_t jointStereoBound = 0;           // = subbandLimit (no joint stereo)
  std::int32_t subbandLimit = 0;               // subbands with allocation fields: 27, 30 or 8
};

// Picks the allocation table for the stream described by `config` (its header's bit rate and
// sampling frequency, its channel count): table 0 for 48 kHz at 56 kbit/s or more per channel
// or for 56 to 80 kbit/s per channel, else table 1 at 96 kbit/s or more per channel (not at
// 48 kHz), else table 2 at 48 kbit/s or less per channel (not at 32 kHz). When the choice
// differs from the loaded table, the old one is released, a new "alloc" buffer is obtained
// through `allocate` and loaded, and its subband limit returned; when it equals the loaded
// table, config.subbandLimit is returned unchanged. Requires a valid bit-rate index. Returns
// -1 when the "alloc" buffer cannot be obtained (config then holds no table).
std::int32_t ChooseAllocationTable(FrameConfig& config,
                                   NamedBufferAllocator allocate = AllocateNamedBuffer);

}  // namespace quillfen

#endif  // QUILLFEN_ENCODER_INTERNAL_FRAME_CONFIG_H_
