// A music-like test signal for the encoder benchmarks: 44.1 kHz stereo 16-bit frames.
#ifndef QUILLFEN_BENCH_ENCODER_MUSIC_SIGNAL_H_
#define QUILLFEN_BENCH_ENCODER_MUSIC_SIGNAL_H_

#include <cstdint>
#include <vector>

#include "encoder/internal/frame_config.h"

namespace quillfen {

using StereoFrame = std::int16_t[kChannels][kSamplesPerFrame];

// `frameCount` consecutive frames of a deterministic signal: notes of a few decaying
// harmonics that change every quarter second, a different chord in each channel, over a little
// noise, peaking near -6 dBFS. Rich enough that every subband carries something and the bit
// allocation has real choices to make.
std::vector<std::int16_t> MusicLikeFrames(int frameCount);

// Frame n of the samples made by MusicLikeFrames, as the encoder takes it.
const StereoFrame& FrameAt(const std::vector<std::int16_t>& frames, int n);

}  // namespace quillfen

#endif  // QUILLFEN_BENCH_ENCODER_MUSIC_SIGNAL_H_
