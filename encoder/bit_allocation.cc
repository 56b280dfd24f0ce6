#include "encoder/bit_allocation.h"

namespace {

enum class SubbandState : std::uint8_t { kOpen, kAllocated, kClosed };

constexpr double kNoCandidate = 999999.0;

}  // namespace

void AllocateBits(const MaskRatioArray& mask_ratio, const ScaleSelectArray& scale_select,
                  AllocationArray& allocation, std::int32_t& availableBits,
                  const FrameConfig& config) {
  const std::int32_t limit = config.subbandLimit;
  const std::int32_t channels = config.channelCount;
  const AllocationTable& table = *config.allocationTable;

  std::int32_t fieldBits = 0;
  for (std::int32_t s = 0; s < limit; ++s) fieldBits += table.entry[s][0].bits;
  const std::int32_t available = availableBits - kFrameHeaderBits - channels * fieldBits;

  double mnr[kChannels][kSubbands];
  SubbandState state[kChannels][kSubbands];
  for (std::int32_t s = 0; s < limit; ++s) {
    for (std::int32_t c = 0; c < channels; ++c) {
      mnr[c][s] = kSnrTable[0] - mask_ratio[c][s];
      allocation[c][s] = 0;
      state[c][s] = SubbandState::kOpen;
    }
  }
  std::int32_t committedSamples = 0;
  std::int32_t committedScaleFactors = 0;
  std::int32_t committedSelection = 0;

  for (;;) {
    double best = kNoCandidate;
    std::int32_t bestChannel = -1;
    std::int32_t bestSubband = -1;
    for (std::int32_t s = 0; s < limit; ++s) {
      for (std::int32_t c = 0; c < channels; ++c) {
        if (state[c][s] == SubbandState::kClosed) continue;
        if (mnr[c][s] < best) {
          best = mnr[c][s];
          bestChannel = c;
          bestSubband = s;
        }
      }
    }
    if (bestChannel < 0) break;

    const std::int32_t c = bestChannel;
    const std::int32_t s = bestSubband;
    const std::int32_t k = allocation[c][s];
    const AllocationEntry& next = table.entry[s][k + 1];
    const AllocationEntry& current = table.entry[s][k];
    const bool first = state[c][s] == SubbandState::kOpen;
    std::int32_t sampleBits = 12 * next.grouping * next.bits;
    if (!first) sampleBits -= 12 * current.grouping * current.bits;
    const std::int32_t selectionBits = first ? 2 : 0;
    const std::int32_t scaleFactorBits =
        first ? 6 * kScaleFactorsPerSelection[scale_select[c][s]] : 0;

    if (committedSamples + committedScaleFactors + committedSelection + sampleBits +
            scaleFactorBits + selectionBits >
        available) {
      state[c][s] = SubbandState::kClosed;
      continue;
    }
    state[c][s] = SubbandState::kAllocated;
    allocation[c][s] = k + 1;
    committedSamples += sampleBits;
    committedScaleFactors += scaleFactorBits;
    committedSelection += selectionBits;
    mnr[c][s] = kSnrTable[next.quantClass + 1] - mask_ratio[c][s];
    if (k + 1 >= (1 << table.entry[s][0].bits) - 1) state[c][s] = SubbandState::kClosed;
  }

  availableBits = available - committedSamples - committedScaleFactors - committedSelection;
  for (std::int32_t c = 0; c < kChannels; ++c) {
    for (std::int32_t s = limit; s < kSubbands; ++s) allocation[c][s] = 0;
  }
}

void WriteAllocation(const AllocationArray& allocation, const FrameConfig& config,
                     BitstreamWriter& writer) {
  const AllocationTable& table = *config.allocationTable;
  for (std::int32_t s = 0; s < config.subbandLimit; ++s) {
    const std::int32_t width = table.entry[s][0].bits;
    for (std::int32_t c = 0; c < config.channelCount; ++c) {
      WriteBits(writer, static_cast<std::uint32_t>(allocation[c][s]), width);
    }
  }
}
