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

#include "capture/frame_assembly.h"
#include "capture/resampler.h"

namespace quillfen {

// Counts the 1152-sample frames that the 48 -> 44.1 kHz conversion makes of the pairs given.
class FrameCounter : private FrameSink {
 public:
  FrameCounter();
  void Add(const std::uint8_t* pairs, std::size_t pairCount);
  std::uint64_t frames() const { return frames_; }

 private:
  void TakeFrame(const std::int16_t (&frame)[2][kSamplesPerFrame]) override;
  ResamplerState resampler_;
  FrameAssembly assembly_;
  std::uint64_t frames_ = 0;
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
