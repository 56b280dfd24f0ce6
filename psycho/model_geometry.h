// The fixed geometry of the model's analysis at 44100 Hz: what one call reads, how its blocks
// overlap, and the lines and partitions of each block's spectrum.
#ifndef QUILLFEN_PSYCHO_MODEL_GEOMETRY_H_
#define QUILLFEN_PSYCHO_MODEL_GEOMETRY_H_

#include "common/frame_geometry.h"

namespace quillfen {

// The model's transform (psycho/internal/fft.h): its size, and the other size it supports.
inline constexpr int kFftSize = 1024;
inline constexpr int kFftSizeSmall = 256;

// Channels with rows of their own in the spectral history.
inline constexpr int kPsyChannels = 2;

// Each call analyses two blocks of kSamplesPerFrame / 2 new samples; each block is seen through
// a window of kFftSize samples over the channel's history of kPsyHistoryLen samples.
inline constexpr int kPsyBlockShift = kSamplesPerFrame / 2;  // 576
inline constexpr int kPsyHistoryLen = 1056;
inline constexpr int kPsyHistoryKeep = kPsyHistoryLen - kPsyBlockShift;  // 480

// Lines 0 to 512 of each block's spectrum, grouped into 63 partitions.
inline constexpr int kPsyLines = kFftSize / 2 + 1;
inline constexpr int kPsyPartitionCount = 63;

}  // namespace quillfen

#endif  // QUILLFEN_PSYCHO_MODEL_GEOMETRY_H_
