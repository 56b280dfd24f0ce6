#include "encoder/bit_allocation.h"

#include <algorithm>

#include "encoder/frame_header.h"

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

// One (channel, subband) still in the running: its MNR and its place in the scan order of the
// selection (subbands ascending, channels inside), which breaks ties.
struct Candidate {
  double mnr;
  std::int32_t order;
};

// True when `a` would be picked before `b`: the lower MNR, or on equal MNR the earlier place.
// (A NaN never enters the heap, so this is a strict weak order.)
bool PickedBefore(const Candidate& a, const Candidate& b) {
  if (a.mnr < b.mnr) return true;
  if (b.mnr < a.mnr) return false;
  return a.order < b.order;
}

// For the heap functions, whose front is the largest element. A function object rather than a
// function pointer, so that the heap's comparisons are inlined.
struct PickedAfter {
  bool operator()(const Candidate& a, const Candidate& b) const { return PickedBefore(b, a); }
};

}  // namespace

// The selection of each pass is "the lowest MNR below 999999 among the entries that are not
// closed, the first in scan order on a tie". Only the chosen entry changes in a pass, so the
// open entries are kept in a heap ordered that way: the front is the entry a full scan would
// find. Entries whose MNR is not below 999999 (or is NaN) can never be chosen and stay out.
void AllocateBits(const MaskRatioArray& maskRatio, const ScaleSelectArray& scaleSelect,
                  AllocationArray& allocation, std::int32_t& availableBits,
                  const FrameConfig& config) {
  const std::int32_t limit = config.subbandLimit;
  const std::int32_t channels = config.channelCount;
  const AllocationTable& table = *config.allocationTable;

  std::int32_t fieldBits = 0;
  for (std::int32_t s = 0; s < limit; ++s) fieldBits += table.entry[s][0].bits;
  const std::int32_t available = availableBits - kFrameHeaderBits - channels * fieldBits;

  Candidate heap[kChannels * kSubbands];
  int size = 0;
  for (std::int32_t s = 0; s < limit; ++s) {
    for (std::int32_t c = 0; c < channels; ++c) {
      allocation[c][s] = 0;
      const double mnr = kSnrTable[0] - maskRatio[c][s];
      if (mnr < kNoCandidate) heap[size++] = {mnr, s * channels + c};
    }
  }
  std::make_heap(heap, heap + size, PickedAfter{});
  std::int32_t committed = 0;  // sample codes, scale factors and selection codes

  // An entry whose step was taken usually stays the lowest for a few steps more: while it
  // would still be picked before the front of the heap, it is offered its next step at once,
  // without the trip through the heap. The picks are the same as with a full scan each time.
  bool holding = false;
  Candidate picked{};
  while (size > 0 || holding) {
    // No step of any entry costs less than kSmallestStepBits, so once fewer bits are left,
    // every entry still open would only be closed: nothing more can change.
    if (available - committed < kSmallestStepBits) break;
    if (!holding) {
      std::pop_heap(heap, heap + size, PickedAfter{});
      picked = heap[--size];
    }
    holding = false;
    const std::int32_t s = picked.order / channels;
    const std::int32_t c = picked.order % channels;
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
    if (committed + cost > available) continue;  // closed: no further step is considered

    allocation[c][s] = k + 1;
    committed += cost;
    const double mnr = kSnrTable[next.quantClass + 1] - maskRatio[c][s];
    const bool atTop = k + 1 >= (1 << table.entry[s][0].bits) - 1;
    if (!atTop && mnr < kNoCandidate) {
      const Candidate again{mnr, picked.order};
      if (size == 0 || PickedBefore(again, heap[0])) {
        picked = again;
        holding = true;
      } else {
        heap[size++] = again;
        std::push_heap(heap, heap + size, PickedAfter{});
      }
    }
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
