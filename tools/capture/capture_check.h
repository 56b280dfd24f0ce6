// CaptureCheck: what the host expects of the file a capture leaves, and what it finds in it.
//
// The filter reports a failed write only in its log, and its log closes when the graph stops,
// before the file is finished; so after the stop the host reads the file back and compares it
// with what the input must give: the same frame assembly as the filter's intake counts the
// Layer II frames (or 44.1 kHz WAV frames) that the input's pairs make.
#ifndef QUILLFEN_TOOLS_CAPTURE_CAPTURE_CHECK_H_
#define QUILLFEN_TOOLS_CAPTURE_CAPTURE_CHECK_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "capture/resampler.h"
#include "common/frame_geometry.h"

namespace quillfen {

// Counts the 1152-sample frames that the 48 -> 44.1 kHz conversion makes of the pairs given,
// as the filter's converter and frame assembly would make them of the same pairs in buffers of
// any sizes. Only the count of pairs matters: the converter's output instants depend on its
// position and phase alone, so the count follows from those without interpolating a sample.
class FrameCounter {
 public:
  // `pairs` is not read; `pairCount` whole pairs, any number (0 changes nothing).
  void Add(const std::uint8_t* pairs, std::size_t pairCount);
  std::uint64_t frames() const { return samples_ / kSamplesPerFrame; }

 private:
  void AddBuffer(std::uint64_t pairCount);
  // The converter's resamplePosition and resamplePhase (capture/resampler.h), the position
  // relative to the next pair to come.
  std::int64_t position_ = ResamplerState{}.resamplePosition;
  std::uint32_t phase_ = ResamplerState{}.resamplePhase;
  std::uint64_t samples_ = 0;  // output samples per channel so far
};

// The input a first frame needs: the pairs after which the converter completes one frame.
std::uint64_t PairsForOneFrame();

struct CaptureFileReport {
  bool readable = false;
  std::uint64_t fileBytes = 0;
  std::uint64_t wholeBytes = 0;  // MPEG: the bytes of the whole frames found
  std::uint64_t frames = 0;      // MPEG: whole frames found; 44.1 kHz WAV: data / 4608
  std::uint64_t dataBytes = 0;   // WAV: the data size its header gives
  int bitrateKbps = 0;           // MPEG: of the first frame
  std::string problem;           // empty when the file is whole and consistent
};

// Walks the Layer II frames of the file at `path` (44.1 kHz, no CRC, as the filter writes
// them). A problem: not a frame where one must start, or a last frame cut short.
CaptureFileReport InspectMpaFile(const std::string& path);
// Reads the 44-byte header of a WAV capture file. A problem: the sizes it gives do not match
// the file.
CaptureFileReport InspectWavFile(const std::string& path);

}  // namespace quillfen

#endif  // QUILLFEN_TOOLS_CAPTURE_CAPTURE_CHECK_H_
