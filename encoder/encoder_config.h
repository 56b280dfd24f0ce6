// Layer II stream configuration: the frame header fields, the derived frame configuration,
// the bit-allocation tables and the frame geometry.
//
// The stream is always MPEG-1 Layer II, 44.1 kHz, stereo, no CRC; only the bit-rate index is
// chosen by the host. The three allocation tables are those of ISO/IEC 11172-3 Tables B.2a,
// B.2b and B.2c (allocation_tables.cc); the bit-rate and sampling-frequency tables are in
// bitrate_tables.cc.
#ifndef QUILLFEN_ENCODER_ENCODER_CONFIG_H_
#define QUILLFEN_ENCODER_ENCODER_CONFIG_H_

#include <cstdint>

#include "common/frame_geometry.h"
#include "common/named_buffer.h"

namespace quillfen {

constexpr int kChannels = 2;
constexpr int kAllocationIndexes = 16;
constexpr int kBitsPerSlot = 8;
constexpr int kAllocationTableCount = 3;
constexpr int kFirstValidBitrateIndex = 1;
constexpr int kLastValidBitrateIndex = 14;

// The fields of the MPEG audio frame header, in header order (ISO/IEC 11172-3, 2.4.2.3).
struct FrameHeaderInfo {
  std::int32_t version = 0;                 // ID bit: 1 = MPEG-1
  std::int32_t layer = 0;                   // layer number; written as 4 - layer
  std::int32_t errorProtection = 0;         // 1 = CRC present; written inverted as protection_bit
  std::int32_t bitrateIndex = 0;            // 4-bit bit-rate index, 1 to 14 in a usable stream
  std::int32_t samplingFrequencyIndex = 0;  // 0 = 44.1 kHz
  std::int32_t padding = 0;                 // padding bit of the frame being written
  std::int32_t privateBit = 0;
  std::int32_t mode = 0;  // 0 stereo, 3 single channel
  std::int32_t modeExtension = 0;
  std::int32_t copyright = 0;
  std::int32_t originalCopy = 0;
  std::int32_t emphasis = 0;
};

// One cell of an allocation table: the quantizer of one allocation index of one subband.
// Entry 0 of a subband holds steps 0, bits = width of the subband's allocation field (4, 3 or
// 2), grouping 0, quantClass 0.
struct AllocationEntry {
  std::int32_t steps;       // quantization steps (3 to 65535), 0 for index 0
  std::int32_t bits;        // bits per codeword
  std::int32_t grouping;    // 1: three samples share one codeword; 3: one code per sample
  std::int32_t quantClass;  // 0 to 16, index into the quantizer's coefficient tables
};

// A loaded allocation table: 32 subbands x 16 allocation indexes, 8192 bytes. Entries past a
// subband's last index, and the rows from the subband limit up, are zero.
struct AllocationTable {
  AllocationEntry entry[kSubbands][kAllocationIndexes];
};
static_assert(sizeof(AllocationTable) == 8192, "the \"alloc\" buffer holds exactly one table");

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

// A built-in table as stored: its subband limit and its entries in subband and index order.
struct StoredAllocationEntry {
  std::int32_t subband;
  std::int32_t index;
  std::int32_t steps;
  std::int32_t bits;
  std::int32_t grouping;
  std::int32_t quantClass;
};
struct StoredAllocationTable {
  std::int32_t subbandLimit;
  std::int32_t entryCount;
  const StoredAllocationEntry* entries;
};
extern const StoredAllocationTable kBuiltInAllocationTables[kAllocationTableCount];

// Layer II bit rates in kbit/s by bit-rate index 0 to 15 (0: free format; 15: forbidden, held
// as 0 here).
extern const std::int32_t kLayer2BitrateKbps[16];
// Sampling frequencies in kHz by sampling-frequency index 0 to 3 (3 reserved, held as 0.0).
extern const double kSamplingFrequencyKhz[4];

// True for the bit-rate indexes that give a usable frame size (1 to 14).
bool IsValidBitrateIndex(std::int32_t bitrateIndex);

// Writes the entries of built-in table `number` (1 and 2 select tables 1 and 2, any other
// number table 0) into `table`, which must be zero-filled, and returns that table's subband
// limit.
std::int32_t LoadAllocationTable(std::int32_t number, AllocationTable& table);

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

// The frame geometry of a stream: the average frame length in slots (bytes) is
// (1152 / sampling frequency in kHz) x (bit rate in kbit/s / 8), computed in double;
// wholeSlots is its integral part and slotFraction the rest. Requires a valid bit-rate index.
struct FrameGeometry {
  std::int32_t wholeSlots;
  double slotFraction;
};
FrameGeometry ComputeFrameGeometry(std::int32_t bitrateIndex, std::int32_t samplingFrequencyIndex);

}  // namespace quillfen

#endif  // QUILLFEN_ENCODER_ENCODER_CONFIG_H_
