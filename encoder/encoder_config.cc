/*
 * Turns header indexes into stream parameters: the allocation table, its subband limit and the
 * frame length. ChooseAllocationTable derives a per-channel rate, then has LoadAllocationTable
 * fill a new block unless the right table is already loaded. The rate and frequency lookups do no
 * range check, so indexes must be valid beforehand.
 */
#include "encoder/encoder_config.h"

namespace quillfen {

bool IsValidBitrateIndex(std::int32_t bitrateIndex) {
  return bitrateIndex >= kFirstValidBitrateIndex && bitrateIndex <= kLastValidBitrateIndex;
}

std::int32_t LoadAllocationTable(std::int32_t number, AllocationTable& table) {
  const StoredAllocationTable& stored =
      kBuiltInAllocationTables[(number == 1 || number == 2) ? number : 0];
  // Only the listed cells are written, so a cell left over from another table would survive here.
  for (std::int32_t n = 0; n < stored.entryCount; ++n) {
    const StoredAllocationEntry& e = stored.entries[n];
    table.entry[e.subband][e.index] = {e.steps, e.bits, e.grouping, e.quantClass};
  }
  return stored.subbandLimit;
}

std::int32_t ChooseAllocationTable(FrameConfig& config, NamedBufferAllocator allocate) {
  const FrameHeaderInfo& header = *config.header;
  const std::int32_t rate = kLayer2BitrateKbps[header.bitrateIndex] / config.channelCount;
  // Truncation turns 44.1 into 44, so the tests below can compare whole numbers.
  const auto frequency =
      static_cast<std::int32_t>(kSamplingFrequencyKhz[header.samplingFrequencyIndex]);

  std::int32_t choice;
  if ((frequency == 48 && rate >= 56) || (rate >= 56 && rate <= 80)) {
    choice = 0;
  } else if (frequency != 48 && rate >= 96) {
    choice = 1;
  } else if (frequency != 32 && rate <= 48) {
    choice = 2;
  } else {
    // Combinations that no 44.1 kHz stereo stream reaches; table 0 is what loading any other
    // number gives.
    choice = 0;
  }

  // The limit returned here is the one the caller stored in config; this function never sets it.
  if (config.tableNumber >= 0 && config.tableNumber == choice &&
      config.allocationTable != nullptr) {
    return config.subbandLimit;
  }
  ReleaseNamedBuffer(config.allocationTable);
  config.tableNumber = -1;
  void* block = allocate(sizeof(AllocationTable), "alloc");
  if (block == nullptr) return -1;
  config.allocationTable = static_cast<AllocationTable*>(block);
  config.tableNumber = choice;
  return LoadAllocationTable(choice, *config.allocationTable);
}

FrameGeometry ComputeFrameGeometry(std::int32_t bitrateIndex, std::int32_t samplingFrequencyIndex) {
  const double average = (kSamplesPerFrame / kSamplingFrequencyKhz[samplingFrequencyIndex]) *
                         (static_cast<double>(kLayer2BitrateKbps[bitrateIndex]) / kBitsPerSlot);
  // The cast drops the fraction: 128 kbit/s at 44.1 kHz averages about 417.96 slots, giving 417
  // and 0.96.
  const auto whole = static_cast<std::int32_t>(average);
  return {whole, average - whole};
}

}  // namespace quillfen
