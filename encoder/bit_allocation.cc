#include "encoder/bit_allocation.h"

#include <limits>

namespace {

constexpr double kNoCandidate = 999999.0;
constexpr double kOutOfRunning = std::numeric_limits<double>::infinity();
constexpr int kLeaves = kChannels * kSubbands;  // 64

// A tournament over the entries in scan order (subbands ascending, channels inside): every
// node holds the winner of its two children, the lower MNR and, on equal MNR, the left child,
// whose entries come first in the scan. The root is thus the entry that a full scan with "<"
// picks. Entries that cannot be chosen hold +infinity.
class Tournament {
 public:
  void Set(int entry, double mnr) {
    int node = kLeaves + entry;
    value_[node] = mnr;
    winner_[node] = entry;
    for (node /= 2; node >= 1; node /= 2) Play(node);
  }
  void Build() {
    for (int node = kLeaves - 1; node >= 1; --node) Play(node);
  }
  void Init(int entry, double mnr) {
    value_[kLeaves + entry] = mnr;
    winner_[kLeaves + entry] = entry;
  }
  double bestValue() const { return value_[1]; }
  int bestEntry() const { return winner_[1]; }

 private:
  void Play(int node) {
    const int left = 2 * node;
    const int right = left + 1;
    // The outcome picks a child by index, not by a branch: it is a coin toss to a predictor.
    const int from = left + static_cast<int>(value_[right] < value_[left]);
    value_[node] = value_[from];
    winner_[node] = winner_[from];
  }

  double value_[2 * kLeaves];
  int winner_[2 * kLeaves];
};

}  // namespace

// The selection of each pass is "the lowest MNR below 999999 among the entries that are not
// closed, the first in scan order on a tie"; only the chosen entry changes in a pass, so the
// choice is kept in a tournament tree and replayed along one path per pass. An entry that is
// closed, or whose MNR is not below 999999 (or is NaN, which a scan with "<" never picks),
// holds +infinity there.
void AllocateBits(const MaskRatioArray& mask_ratio, const ScaleSelectArray& scale_select,
                  AllocationArray& allocation, std::int32_t& availableBits,
                  const FrameConfig& config) {
  const std::int32_t limit = config.subbandLimit;
  const std::int32_t channels = config.channelCount;
  const AllocationTable& table = *config.allocationTable;

  std::int32_t fieldBits = 0;
  for (std::int32_t s = 0; s < limit; ++s) fieldBits += table.entry[s][0].bits;
  const std::int32_t available = availableBits - kFrameHeaderBits - channels * fieldBits;

  Tournament tournament;
  for (int entry = 0; entry < kLeaves; ++entry) tournament.Init(entry, kOutOfRunning);
  for (std::int32_t s = 0; s < limit; ++s) {
    for (std::int32_t c = 0; c < channels; ++c) {
      allocation[c][s] = 0;
      const double m = kSnrTable[0] - mask_ratio[c][s];
      tournament.Init(s * channels + c, m < kNoCandidate ? m : kOutOfRunning);
    }
  }
  tournament.Build();
  std::int32_t committed = 0;  // sample codes, scale factors and selection codes

  while (tournament.bestValue() < kNoCandidate) {
    const int picked = tournament.bestEntry();
    const std::int32_t s = picked / channels;
    const std::int32_t c = picked % channels;
    const std::int32_t k = allocation[c][s];
    const AllocationEntry& next = table.entry[s][k + 1];
    const AllocationEntry& current = table.entry[s][k];
    std::int32_t cost = 12 * next.grouping * next.bits;
    if (k == 0) {
      // First step: two bits of selection code and six per transmitted scale factor.
      cost += 2 + 6 * kScaleFactorsPerSelection[scale_select[c][s]];
    } else {
      cost -= 12 * current.grouping * current.bits;
    }
    if (committed + cost > available) {
      tournament.Set(picked, kOutOfRunning);  // closed: no further step is considered
      continue;
    }
    allocation[c][s] = k + 1;
    committed += cost;
    const double m = kSnrTable[next.quantClass + 1] - mask_ratio[c][s];
    const bool atTop = k + 1 >= (1 << table.entry[s][0].bits) - 1;
    tournament.Set(picked, (!atTop && m < kNoCandidate) ? m : kOutOfRunning);
  }

  availableBits = available - committed;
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
