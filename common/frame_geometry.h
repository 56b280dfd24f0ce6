// The geometry of one Layer II frame, shared by the capture's framing, the encoder and the
// psychoacoustic model: one name for each quantity, so no layer carries a copy of its own.
#ifndef QUILLFEN_COMMON_FRAME_GEOMETRY_H_
#define QUILLFEN_COMMON_FRAME_GEOMETRY_H_

namespace quillfen {

// Samples per channel in one frame (three parts of 12 subband samples in each of 32 subbands).
inline constexpr int kSamplesPerFrame = 1152;

// Subbands of the analysis filterbank, and of the model's signal-to-mask ratios.
inline constexpr int kSubbands = 32;

// Channels of every frame and per-frame array (channel 0 left, 1 right); a single-channel
// stream (mode 3) uses the first.
inline constexpr int kChannels = 2;

}  // namespace quillfen

#endif  // QUILLFEN_COMMON_FRAME_GEOMETRY_H_
