// The assembly of frames: converted samples gathered into frames of kSamplesPerFrame per
// channel, each handed on as it completes.
#ifndef QUILLFEN_CAPTURE_FRAME_ASSEMBLY_H_
#define QUILLFEN_CAPTURE_FRAME_ASSEMBLY_H_

#include <cstdint>

#include "common/frame_geometry.h"

namespace quillfen {

// Receives each full frame as it completes: channel 0 left, channel 1 right, in time order.
class FrameSink {
 public:
  virtual void TakeFrame(const std::int16_t (&frame)[kChannels][kSamplesPerFrame]) = 0;

 protected:
  ~FrameSink() = default;
};

struct FrameAssembly {
  // The frame being assembled, channel 0 left, channel 1 right, in time order.
  std::int16_t frameSamples[kChannels][kSamplesPerFrame] = {};
  std::int32_t frameFill = 0;  // samples already in frameSamples, 0 to kSamplesPerFrame - 1
};

// Empties the frame being assembled; what it held is dropped, neither written nor encoded.
inline void ResetFrameAssembly(FrameAssembly& assembly) { assembly.frameFill = 0; }

// Appends one sample per channel. When that fills the frame it goes to `sink`, and the frame
// starts again empty.
inline void AppendToFrame(FrameAssembly& assembly, std::int16_t left, std::int16_t right,
                          FrameSink& sink) {
  assembly.frameSamples[0][assembly.frameFill] = left;
  assembly.frameSamples[1][assembly.frameFill] = right;
  if (++assembly.frameFill == kSamplesPerFrame) {
    sink.TakeFrame(assembly.frameSamples);
    assembly.frameFill = 0;
  }
}

}  // namespace quillfen

#endif  // QUILLFEN_CAPTURE_FRAME_ASSEMBLY_H_
