// The Layer II bit-allocation tables: for each subband, the width of its allocation field and
// the quantizer behind each allocation index.
//
// Three tables are built in (allocation_tables.cc): ISO/IEC 11172-3 Tables B.2a, B.2b and
// B.2c, numbered 0, 1 and 2. A stream loads one of them into an "alloc" buffer when it opens
// (ChooseAllocationTable, frame_config.h).
#ifndef QUILLFEN_ENCODER_INTERNAL_ALLOCATION_TABLE_H_
#define QUILLFEN_ENCODER_INTERNAL_ALLOCATION_TABLE_H_

#include <cstdint>

#include "common/frame_geometry.h"

namespace quillfen {

constexpr int kAllocationIndexes = 16;
constexpr int kAllocationTableCount = 3;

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

// Writes the entries of built-in table `number` (1 and 2 select tables 1 and 2, any other
// number table 0) into `table`, which must be zero-filled, and returns that table's subband
// limit.
std::int32_t LoadAllocationTable(std::int32_t number, AllocationTable& table);

}  // namespace quillfen

#endif  // QUILLFEN_ENCODER_INTERNAL_ALLOCATION_TABLE_H_
