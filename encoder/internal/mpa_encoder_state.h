// MpaEncoderState: everything one MpaEncoder holds: the header and frame configuration, the
// bit buffer, the named working buffers, the per-frame arrays of the stages, the frame
// geometry and the histories of the filterbank and the model.
//
// The encoder's own, behind the folder's internal boundary: its code, its tests and its
// benchmarks include this header; the layers above reach the encoder through
// encoder/mpa_encoder.h only.
#ifndef QUILLFEN_ENCODER_INTERNAL_MPA_ENCODER_STATE_H_
#define QUILLFEN_ENCODER_INTERNAL_MPA_ENCODER_STATE_H_

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/named_buffer.h"
#include "encoder/internal/bit_allocation.h"
#include "encoder/internal/bitstream_writer.h"
#include "encoder/internal/frame_config.h"
#include "encoder/internal/quantizer.h"
#include "encoder/internal/scale_factors.h"
#include "encoder/internal/subband_filter.h"
#include "encoder/mpa_encoder.h"
#include "psycho/psycho_analysis.h"
#include "psycho/psycho_model_state.h"

namespace quillfen {

using WindowedValues = double[kChannels][kAnalysisWindowLength];

// The bytes of the frame being written: the bit buffer's output, handed on whole by the
// encoder after the frame's EndFrame. A Layer II frame at 44.1 kHz is at most 1254 bytes
// (384 kbit/s, padded), so the writer's own buffer size is room enough.
struct FrameBytes final : BitstreamOutput {
  void TakeBytes(const std::uint8_t* bytes, std::size_t count) override {
    const std::size_t room = sizeof data - size;
    const std::size_t taken = count < room ? count : room;  // never cut: see the size above
    std::memcpy(data + size, bytes, taken);
    size += taken;
  }
  std::uint8_t data[kBitBufferSize];
  std::size_t size = 0;
};

struct MpaEncoderState {
  FrameHeaderInfo header;
  FrameConfig config;      // config.header points at header
  BitstreamWriter writer;  // writer.output is `frame`
  FrameBytes frame;
  MpaFrameOutput* output = nullptr;  // where finished frames go; none while no stream is open

  // Working buffers, obtained by OpenEncoder and released by CloseEncoder (or with the state).
  NamedBufferPtr<SubbandSamples> sbSample;       // "sb_sample", 18432 bytes
  NamedBufferPtr<WindowedValues> winQue;         // "Win_que", 8192 bytes
  NamedBufferPtr<SampleCodeArray> subband;       // "subband", 9216 bytes
  NamedBufferPtr<const std::int16_t*[]> winBuf;  // "win_buf": each channel's read position

  // Per-frame arrays, zeroed by OpenEncoder.
  AllocationArray allocation = {};
  ScaleSelectArray scaleSelect = {};
  ScaleIndexArray scaleIndex = {};
  MaskRatioArray maskRatio = {};
  std::int16_t psySamples[kChannels][kPsyHistoryLen] = {};
  double psyRatios[kSubbands] = {};  // the model's output block for one channel

  // Frame geometry.
  std::int32_t bitsPerSlot = 0;
  std::int32_t samplesPerFrame = 0;
  std::int32_t wholeSlots = 0;
  double slotFraction = 0.0;
  double slotLag = 0.0;        // running account of fractional slots
  std::int32_t extraSlot = 0;  // 1 when the current frame carries the padding slot
  std::int32_t availableBits = 0;

  // Histories of this encoder's stream, cleared by OpenEncoder.
  AnalysisFifo analysis;
  PsychoModelState psycho;

  // Frames of this stream whose quantizer met a sample beyond its scale factor (it printed
  // "Not scaled properly ..." for each); 0 unless something upstream of the quantizer is wrong.
  std::int32_t notScaledFrames = 0;
};

}  // namespace quillfen

#endif  // QUILLFEN_ENCODER_INTERNAL_MPA_ENCODER_STATE_H_
