/*
 * Copies a built-in table into the caller's by subband and index and returns its subband limit;
 * numbers other than 1 and 2, such as 3, select table 0.
 */
#include "encoder/internal/allocation_table.h"

namespace quillfen {

std::int32_t LoadAllocationTable(std::int32_t number, AllocationTable& table) {
  const StoredAllocationTable& stored =
      kBuiltInAllocationTables[(number == 1 || number == 2) ? number : 0];
  for (std::int32_t n = 0; n < stored.entryCount; ++n) {
    const StoredAllocationEntry& e = stored.entries[n];
    // Positions the stored table does not list keep their previous contents.
    table.entry[e.subband][e.index] = {e.steps, e.bits, e.grouping, e.quantClass};
  }
  return stored.subbandLimit;
}

}  // namespace quillfen
