/*
 * Encodes a two-channel, 44.1 kHz Layer II stream frame by frame, each stage in a literal,
 * unoptimised form. Slot accounting fixes a frame's bit budget, the filterbank yields 36 rows of
 * subband samples, and their peaks become scale-factor indices. The mask ratios and the
 * transmission pattern then steer a greedy bit allocation, which reduces the budget to a count of
 * filler bits. The side fields are written ahead of the quantised samples. Filter history,
 * psychoacoustic state and slot lag carry over between calls, so frames must arrive in stream
 * order.
 */
#include "tests/encoder/reference_stages.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "encoder/bitrate_tables.h"
#include "encoder/internal/frame_header.h"

namespace quillfen {

namespace encoder_reference {

namespace {
// A closed pair keeps the bits it has but leaves the scan; an open one still owes its selection
// code and scale factors.
enum class SubbandState { kOpen, kAllocated, kClosed };
}  // namespace

// Factors shrink as the index grows, so the first hit is the smallest factor that still covers the
// peak. A peak of 1.0000001 fails at index 3 (1.0) and returns 2.
std::uint32_t DirectScaleIndex(double peak) {
  for (int i = 62; i >= 0; --i) {
    if (peak <= kScaleFactorTable[i]) return static_cast<std::uint32_t>(i);
  }
  // Reached by peaks above 2.0, the largest factor.
  return 0;
}

// Greedy: each pass gives one more step to the pair with the lowest mask-to-noise ratio.
// `availableBits` enters as the whole frame's size and leaves as the bits still unused.
void DirectAllocateBits(const MaskRatioArray& maskRatio, const ScaleSelectArray& scaleSelect,
                        AllocationArray& allocation, std::int32_t& availableBits,
                        const FrameConfig& config) {
  const std::int32_t limit = config.subbandLimit;
  const std::int32_t channels = config.channelCount;
  const AllocationTable& table = *config.allocationTable;

  std::int32_t fieldBits = 0;
  // Entry 0 of a row holds the width of the subband's allocation field, not a sample width.
  for (std::int32_t s = 0; s < limit; ++s) fieldBits += table.entry[s][0].bits;
  const std::int32_t available = availableBits - kFrameHeaderBits - channels * fieldBits;

  double mnr[kChannels][kSubbands];
  SubbandState state[kChannels][kSubbands];
  for (std::int32_t s = 0; s < limit; ++s) {
    for (std::int32_t c = 0; c < channels; ++c) {
      mnr[c][s] = kSnrTable[0] - maskRatio[c][s];
      allocation[c][s] = 0;
      state[c][s] = SubbandState::kOpen;
    }
  }
  std::int32_t committedSamples = 0;
  std::int32_t committedScaleFactors = 0;
  std::int32_t committedSelection = 0;

  for (;;) {
    double best = 999999.0;
    std::int32_t bestChannel = -1;
    std::int32_t bestSubband = -1;
    for (std::int32_t s = 0; s < limit; ++s) {
      for (std::int32_t c = 0; c < channels; ++c) {
        if (state[c][s] == SubbandState::kClosed) continue;
        // The strict comparison settles ties in favour of the lower subband, then the lower
        // channel.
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
    // The running total already holds the current step, so just the difference is charged. On the
    // first step there is nothing to subtract, and entry 0's `bits` would be the field width.
    if (!first) sampleBits -= 12 * current.grouping * current.bits;
    const std::int32_t selectionBits = first ? 2 : 0;
    const std::int32_t scaleFactorBits =
        first ? 6 * kScaleFactorsPerSelection[scaleSelect[c][s]] : 0;

    if (committedSamples + committedScaleFactors + committedSelection + sampleBits +
            scaleFactorBits + selectionBits >
        available) {
      // Closing instead of stopping lets cheaper steps of other pairs still use the remaining
      // bits.
      state[c][s] = SubbandState::kClosed;
      continue;
    }
    state[c][s] = SubbandState::kAllocated;
    allocation[c][s] = k + 1;
    committedSamples += sampleBits;
    committedScaleFactors += scaleFactorBits;
    committedSelection += selectionBits;
    mnr[c][s] = kSnrTable[next.quantClass + 1] - maskRatio[c][s];
    // A 4-bit field ends at index 15; closing there keeps `k + 1` inside the row.
    if (k + 1 >= (1 << table.entry[s][0].bits) - 1) state[c][s] = SubbandState::kClosed;
  }

  availableBits = available - committedSamples - committedScaleFactors - committedSelection;
  for (std::int32_t c = 0; c < kChannels; ++c) {
    for (std::int32_t s = limit; s < kSubbands; ++s) allocation[c][s] = 0;
  }
}

std::uint32_t DirectQuantize(double x, const AllocationEntry& entry) {
  const std::int32_t q = entry.quantClass;
  // Finds the code width: 3 steps need n = 2, 15 steps need n = 4.
  int n = 1;
  while ((1 << n) < entry.steps) ++n;
  double y = kQuantCoefficientA[q] * x + kQuantCoefficientB[q];
  bool top = true;
  if (y < 0) {
    // Forms an n-bit two's complement fraction with its sign bit inverted. For n = 2, y = -0.25
    // becomes 0.75 and gives code 1, while y = 0.5 gives 1 and then 3 with the top bit, clipped to
    // 2 for 3 steps.
    y = y + 1.0;
    top = false;
  }
  auto code = static_cast<std::int64_t>(y * std::pow(2.0, n - 1));
  if (top) code = code | (std::int64_t{1} << (n - 1));
  if (code > entry.steps - 1) code = entry.steps - 1;
  if (code < 0) code = 0;
  return static_cast<std::uint32_t>(code);
}

DirectEncoder::DirectEncoder(BitstreamOutput& output, std::int32_t bitrateIndex) {
  header_.version = 1;
  header_.layer = 2;
  header_.bitrateIndex = bitrateIndex;
  header_.originalCopy = 1;
  // The header and channel count go in first, because the table choice has just the config to work
  // from.
  config_.header = &header_;
  config_.channelCount = 2;
  config_.subbandLimit = ChooseAllocationTable(config_);
  config_.jointStereoBound = config_.subbandLimit;
  InitBitBuffer(writer_, kBitBufferSize);
  writer_.output = &output;
  // Bytes per frame: at 192 kbit/s this is about 626.94, so 626 whole slots and a fraction of
  // 0.94.
  const double average = 1152 / 44.1 * (kLayer2BitrateKbps[bitrateIndex] / 8.0);
  wholeSlots_ = static_cast<std::int32_t>(average);
  slotFraction_ = average - wholeSlots_;
  slotLag_ = -slotFraction_;
}

DirectEncoder::~DirectEncoder() {
  // The stream is ended while the writer still has its buffer.
  Finish();
  ReleaseBitBuffer(writer_);
  ReleaseNamedBuffer(config_.allocationTable);
}

void DirectEncoder::Finish() { FinishBitstream(writer_); }

void DirectEncoder::EncodeFrame(const std::int16_t (&frame)[kChannels][kSamplesPerFrame]) {
  std::int32_t extraSlot = 0;
  // The lag stays above -1 and at most 0. With a fraction of 0.94 it starts at -0.94, not above
  // -0.06, so the first frame is padded and the lag moves to -0.88.
  if (slotLag_ > slotFraction_ - 1.0) {
    header_.padding = 0;
    slotLag_ = slotLag_ - slotFraction_;
  } else {
    extraSlot = 1;
    header_.padding = 1;
    slotLag_ = (1.0 - slotFraction_) + slotLag_;
  }
  std::int32_t availableBits = (wholeSlots_ + extraSlot) * 8;

  SubbandSamples& sb = sb_;
  for (int r = 0; r < 36; ++r) {
    for (int c = 0; c < kChannels; ++c)
      filterbank_[c].Block(frame[c] + 32 * r, sb[c][r / 12][r % 12]);
  }

  const std::int32_t limit = config_.subbandLimit;
  ScaleIndexArray scaleIndex = {};
  for (int c = 0; c < kChannels; ++c) {
    for (int p = 0; p < 3; ++p) {
      for (int s = 0; s < kSubbands; ++s) {
        double peak = 0.0;
        for (int j = 0; j < 12; ++j) peak = std::fmax(peak, std::fabs(sb[c][p][j][s]));
        scaleIndex[c][p][s] = s < limit ? DirectScaleIndex(peak) : 63;
      }
    }
  }

  MaskRatioArray maskRatio = {};
  for (int c = 0; c < kChannels; ++c) {
    double ratios[kSubbands];
    // As in the encoder: a refused rate leaves no frame to code.
    if (!PsychoAnalyze(psycho_, frame[c], psy_samples_[c], c, ratios, 44.1 * 1000.0)) return;
    std::memcpy(maskRatio[c], ratios, sizeof ratios);
  }

  ScaleSelectArray scaleSelect = {};
  // Rewrites `scaleIndex` in place, so it must precede quantisation: samples have to be divided by
  // the factors that are sent. The allocation also needs the selection to price them.
  SelectScaleFactorTransmission(scaleIndex, scaleSelect, config_);
  AllocationArray allocation = {};
  DirectAllocateBits(maskRatio, scaleSelect, allocation, availableBits, config_);

  WriteFrameHeader(config_, writer_);
  WriteAllocation(allocation, config_, writer_);
  WriteScaleFactors(allocation, scaleSelect, scaleIndex, config_, writer_);

  const AllocationTable& table = *config_.allocationTable;
  SampleCodeArray& codes = codes_;
  for (int p = 0; p < 3; ++p) {
    for (int j = 0; j < 12; ++j) {
      for (int s = 0; s < limit; ++s) {
        for (int c = 0; c < kChannels; ++c) {
          if (allocation[c][s] == 0) continue;
          codes[c][p][j][s] =
              DirectQuantize(sb[c][p][j][s] / kScaleFactorTable[scaleIndex[c][p][s]],
                             table.entry[s][allocation[c][s]]);
        }
      }
    }
  }
  for (int p = 0; p < 3; ++p) {
    for (int g = 0; g < 4; ++g) {
      for (int s = 0; s < limit; ++s) {
        for (int c = 0; c < kChannels; ++c) {
          // `codes_` outlives the frame, so unallocated pairs may hold old codes and must be
          // skipped.
          if (allocation[c][s] == 0) continue;
          const AllocationEntry& e = table.entry[s][allocation[c][s]];
          const std::uint32_t* t[3] = {&codes[c][p][3 * g][s], &codes[c][p][3 * g + 1][s],
                                       &codes[c][p][3 * g + 2][s]};
          if (e.grouping == 3) {
            for (const std::uint32_t* code : t) WriteBits(writer_, *code, e.bits);
          } else {
            const auto steps = static_cast<std::uint32_t>(e.steps);
            // The first sample is the lowest digit: with 3 steps, codes 2, 1, 0 pack to 2 + 3 * (1
            // + 3 * 0) = 5.
            WriteBits(writer_, *t[0] + steps * (*t[1] + steps * *t[2]), e.bits);
          }
        }
      }
    }
  }
  // Zero bits fill the frame up to the size its slot count promised.
  for (std::int32_t n = 0; n < availableBits; ++n) WriteBit(writer_, 0);
}

}  // namespace encoder_reference

}  // namespace quillfen
