/*
 * Walks one frame's payload in stream order and stops at the first field that breaks a rule. The
 * allocation table is first flattened to one entry per subband. The allocation indexes read next
 * decide which later fields exist, so one wrong index shifts the reading of what follows. Scale
 * factors and samples are checked but not kept: the caller gets the allocation and a problem text.
 */
#include "tests/encoder/frame_payload.h"

#include <cstdint>
#include <vector>

#include "tests/encoder/encoder_test_support.h"
#include "tests/encoder/layer2_tables.h"

namespace quillfen {

namespace encoder_test {

namespace {

// Indexed by the 2-bit selection code: code 0 sends three scale factors, code 2 a single one for
// the whole frame.
constexpr int kScaleFactorsSent[4] = {3, 2, 1, 2};

struct Subband {
  int fieldWidth = 0;
  std::vector<int> steps;  // of indexes 1 upward
};

}  // namespace

FramePayload ReadFramePayload(const std::string& frame, int bitrateIndex) {
  FramePayload out;
  std::vector<Subband> bands;
  for (const SubbandRange& r : RangesOf(TableForBitrateIndex(bitrateIndex))) {
    for (int s = r.first; s <= r.last; ++s) bands.push_back({r.fieldWidth, r.steps});
  }
  // The ranges run on from subband 0 without gaps, so a position in bands is the subband number.
  // The limit is 27, 30 or 8, inside the 32 columns of the arrays.
  const int limit = static_cast<int>(bands.size());
  const std::size_t frameBits = frame.size() * 8;
  BitReader r(frame, 4);
  // Every read below stays inside the frame, or the frame is reported as overrun.
  const auto fits = [&](int bits) {
    return r.position() + static_cast<std::size_t>(bits) <= frameBits;
  };

  for (int s = 0; s < limit; ++s) {
    const Subband& band = bands[static_cast<std::size_t>(s)];
    for (int c = 0; c < 2; ++c) {
      // An overrun returns a fresh result, which drops the allocation read so far; the other
      // problems keep it.
      if (!fits(band.fieldWidth)) return {"fields overrun the frame"};
      out.allocation[c][s] = static_cast<int>(r.Read(band.fieldWidth));
      if (out.allocation[c][s] > static_cast<int>(band.steps.size())) {
        out.problem = "allocation index outside the table";
        return out;
      }
    }
  }
  int select[2][32] = {};
  for (int s = 0; s < limit; ++s) {
    for (int c = 0; c < 2; ++c) {
      if (out.allocation[c][s] == 0) continue;
      if (!fits(2)) return {"fields overrun the frame"};
      select[c][s] = static_cast<int>(r.Read(2));
    }
  }
  for (int s = 0; s < limit; ++s) {
    for (int c = 0; c < 2; ++c) {
      if (out.allocation[c][s] == 0) continue;
      for (int n = 0; n < kScaleFactorsSent[select[c][s]]; ++n) {
        if (!fits(6)) return {"fields overrun the frame"};
        if (r.Read(6) > 62) {
          out.problem = "scale factor 63";
          return out;
        }
      }
    }
  }
  for (int p = 0; p < 3; ++p) {
    for (int g = 0; g < 4; ++g) {
      for (int s = 0; s < limit; ++s) {
        for (int c = 0; c < 2; ++c) {
          const int k = out.allocation[c][s];
          if (k == 0) continue;
          const StepCoding coding =
              CodingOf(bands[static_cast<std::size_t>(s)].steps[static_cast<std::size_t>(k - 1)]);
          const auto steps = static_cast<std::uint64_t>(coding.steps);
          const int codes = coding.grouping == 3 ? 3 : 1;
          // Three samples of 3 steps make 27 words in a 5-bit code, so 27 to 31 are rejected. A
          // lone 7-step code has 3 bits and must stay below 7.
          const std::uint64_t bound = coding.grouping == 3 ? steps : steps * steps * steps;
          for (int n = 0; n < codes; ++n) {
            if (!fits(coding.bits)) return {"fields overrun the frame"};
            if (r.Read(coding.bits) >= bound) {
              out.problem = "code outside the quantizer";
              return out;
            }
          }
        }
      }
    }
  }
  while (r.position() < frameBits) {
    if (r.Read(1) != 0) {
      out.problem = "stuffing holds a 1";
      return out;
    }
  }
  return out;
}

}  // namespace encoder_test

}  // namespace quillfen
