/*
 * Selects a stream's allocation table from its bit rate per channel and sampling frequency, and
 * replaces the loaded one only when the choice changes.
 */
#include "encoder/internal/frame_config.h"

#include "encoder/bitrate_tables.h"

namespace quillfen {

std::int32_t ChooseAllocationTable(FrameConfig& config, NamedBufferAllocator allocate) {
  const FrameHeaderInfo& header = *config.header;
  // channelCount must already be set, as it divides here. At 44.1 kHz, 192 kbit/s stereo gives 96
  // and picks table 1; 112 gives 56 and picks table 0.
  const std::int32_t rate = kLayer2BitrateKbps[header.bitrateIndex] / config.channelCount;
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

  if (config.tableNumber >= 0 && config.tableNumber == choice &&
      config.allocationTable != nullptr) {
    return config.subbandLimit;
  }
  ReleaseNamedBuffer(config.allocationTable);
  // Cleared before allocating, so that after a failure the next call cannot take the released
  // table for a loaded one.
  config.tableNumber = -1;
  void* block = allocate(sizeof(AllocationTable), "alloc");
  if (block == nullptr) return -1;
  config.allocationTable = static_cast<AllocationTable*>(block);
  config.tableNumber = choice;
  return LoadAllocationTable(choice, *config.allocationTable);
}

}  // namespace quillfen
