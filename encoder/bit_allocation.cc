#include "encoder/internal/bit_allocation.h"

#include <cmath>

#include "encoder/internal/frame_header.h"

namespace quillfen {

namespace {

constexpr double kNoCandidate = 999999.0;

// A frame holds 36 samples per subband in granules of three: what one sample code of a
// quantizer costs per granule is paid 12 times.
constexpr std::int32_t kGranulesPerFrame = kParts * kSamplesPerPart / 3;

// The cheapest step there is: every granule one bit longer. In every Layer II table a
// granule's bits (grouping x bits) grow with the allocation index, by at least one, and a first
// step costs more still (at least 12 x 5 bits of codes plus selection and scale factor).
constexpr std::int32_t kSmallestStepBits = kGranulesPerFrame;

// The entries' MNRs in scan order (subbands ascending, channels inside), in blocks of eight
// with each block's lowest MNR and the first place holding it. A closed entry holds +inf,
// which no selection takes. Picking is then a scan of the block minima and a step changes one
// block, so a pass costs two short scans of eight instead of a full scan of up to 64.
class Candidates {
 public:
  static constexpr int kBlock = 8;
  static constexpr int kBlocks = kChannels * kSubbands / kBlock;

  explicit Candidates(int count) : blocks_((count + kBlock - 1) / kBlock) {
    for (double& m : mnr_) m = HUGE_VAL;
  }
  void Set(int order, double mnr) { mnr_[order] = mnr; }
  void Close(int order) { mnr_[order] = HUGE_VAL; }
  void Refresh(int order) { RefreshBlock(order / kBlock); }
  void RefreshAll() {
    for (int b = 0; b < blocks_; ++b) RefreshBlock(b);
  }

  // The place a full scan would choose: the lowest MNR below kNoCandidate, the first place on
  // a tie (comparisons strictly less, blocks and places in ascending order); -1 when none.
  int Pick() const {
    double best = kNoCandidate;
    int pick = -1;
    for (int b = 0; b < blocks_; ++b) {
      const bool lower = blockMin_[b] < best;
      best = lower ? blockMin_[b] : best;
      pick = lower ? blockArg_[b] : pick;
    }
    return pick;
  }

 private:
  void RefreshBlock(int b) {
    double best = HUGE_VAL;
    int arg = b * kBlock;
    for (int i = b * kBlock; i < (b + 1) * kBlock; ++i) {
      const bool lower = mnr_[i] < best;
      best = lower ? mnr_[i] : best;
      arg = lower ? i : arg;
    }
    blockMin_[b] = best;
    blockArg_[b] = arg;
  }

  double mnr_[kChannels * kSubbands];
  double blockMin_[kBlocks];
  int blockArg_[kBlocks];
  int blocks_;
};

}  // namespace

// The selection of each pass is "the lowest MNR below 999999 among the entries that are not
// closed, the first in scan order on a tie". Only the chosen entry changes in a pass, so the
// entries are kept in blocks that remember their lowest MNR (Candidates). Entries whose MNR
// is not below 999999 (or is NaN) are never chosen, as in the scan.
void AllocateBits(const MaskRatioArray& maskRatio, const ScaleSelectArray& scaleSelect,
                  AllocationArray& allocation, std::int32_t& availableBits,
                  const FrameConfig& config) {
  const std::int32_t limit = config.subbandLimit;
  const std::int32_t channels = config.channelCount;
  const AllocationTable& table = *config.allocationTable;

  std::int32_t fieldBits = 0;
  for (std::int32_t s = 0; s < limit; ++s) fieldBits += table.entry[s][0].bits;
  const std::int32_t available = availableBits - kFrameHeaderBits - channels * fieldBits;

  Candidates candidates(limit * channels);
  for (std::int32_t s = 0; s < limit; ++s) {
    for (std::int32_t c = 0; c < channels; ++c) {
      allocation[c][s] = 0;
      candidates.Set(s * channels + c, kSnrTable[0] - maskRatio[c][s]);
    }
  }
  candidates.RefreshAll();
  std::int32_t committed = 0;  // sample codes, scale factors and selection codes

  // No step of any entry costs less than kSmallestStepBits, so once fewer bits are left, every
  // entry still open would only be closed: nothing more can change.
  while (available - committed >= kSmallestStepBits) {
    const int order = candidates.Pick();
    if (order < 0) break;
    const std::int32_t s = order / channels;
    const std::int32_t c = order % channels;
    const std::int32_t k = allocation[c][s];
    const AllocationEntry& next = table.entry[s][k + 1];
    const AllocationEntry& current = table.entry[s][k];
    std::int32_t cost = kGranulesPerFrame * next.grouping * next.bits;
    if (k == 0) {
      // First step: two bits of selection code and six per transmitted scale factor.
      cost += 2 + 6 * kScaleFactorsPerSelection[scaleSelect[c][s]];
    } else {
      cost -= kGranulesPerFrame * current.grouping * current.bits;
    }
    if (committed + cost > available) {
      candidates.Close(order);  // no further step is considered
    } else {
      allocation[c][s] = k + 1;
      committed += cost;
      if (k + 1 >= (1 << table.entry[s][0].bits) - 1) {
        candidates.Close(order);  // the top of its allocation field
      } else {
        candidates.Set(order, kSnrTable[next.quantClass + 1] - maskRatio[c][s]);
      }
    }
    candidates.Refresh(order);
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

}  // namespace quillfen
