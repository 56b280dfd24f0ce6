// TimedEncoder: the encoder's frame (MpaEncoder::EncodeFrame and the model's PsychoAnalyze)
// stage by stage, with the time-stamp counter read between stages, so that one run tells where
// a build's time goes. It calls the stages that the encoder and the model call, in their order
// and on the same state, so that its stream is the encoder's, byte for byte (the stage timer
// checks that against MpaEncoder on every run).
//
// It also sees every argument that the model hands to the C library's log and exp: the
// spread unpredictability cb of each partition between the clamps (log), the exponent of its
// masking ratio (exp), and each subband's energy-to-threshold quotient (log). An ArgumentLog,
// when given, receives them.
#ifndef QUILLFEN_BENCH_ENCODER_STAGES_TIMED_ENCODER_H_
#define QUILLFEN_BENCH_ENCODER_STAGES_TIMED_ENCODER_H_

#include <cstdint>
#include <cstdio>
#include <memory>

#include "bench/encoder/stages/math_arguments.h"
#include "common/frame_geometry.h"

namespace quillfen {

using StereoFrame = std::int16_t[kChannels][kSamplesPerFrame];

enum Stage : int {
  kStageFilterbank,    // WindowAndFilterSubband, 36 blocks x 2 channels
  kStageScaleFactors,  // ComputeScaleFactors
  kStageWindow,        // model: ShiftAndWindow (4 blocks: 2 per channel)
  kStageFft,           // model: FftEnergyPhaseLowerLines
  kStagePredict,       // model: Unpredictability
  kStagePartitions,    // model: PartitionSums
  kStageSpread,        // model: SpreadAndMask (with the log and exp of the masking ratios)
  kStageThresholds,    // model: Thresholds
  kStageRatios,        // model: SubbandRatios (with the log of the ratios) and the channel max
  kStageSelect,        // SelectScaleFactorTransmission
  kStageAllocate,      // AllocateBits
  kStageFields,        // header, allocation and scale-factor fields
  kStageQuantize,      // QuantizeSubbands
  kStageSamples,       // WriteSamples and the stuffing bits
  kStageEndFrame,      // EndFrame and the frame's fwrite to the file (C runtime stdio)
  kStageCount
};

// The stage's name as the stage timer prints it.
const char* StageName(Stage stage);
// True for the stages of the psychoacoustic model.
bool IsModelStage(Stage stage);

struct StageTicks {
  std::uint64_t ticks[kStageCount] = {};
};

class TimedEncoder {
 public:
  // A stream at `bitrateIndex` (1 to 14) into `file` (owned; closed by Finish), as
  // MpaEncoder::OpenEncoder sets one up, each frame written as the capture's file writes it.
  // `arguments` may be null.
  TimedEncoder(std::FILE* file, std::int32_t bitrateIndex, ArgumentLog* arguments);
  ~TimedEncoder();
  TimedEncoder(const TimedEncoder&) = delete;
  TimedEncoder& operator=(const TimedEncoder&) = delete;

  // False when the allocation table or the bit buffer could not be had.
  bool Ready() const;

  // One frame; the ticks of each stage are added to `ticks`.
  void Encode(const StereoFrame& frame, StageTicks& ticks);
  // Ends the stream and closes the file; false when a write failed.
  bool Finish();

  const MathCalls& Calls() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace quillfen

#endif  // QUILLFEN_BENCH_ENCODER_STAGES_TIMED_ENCODER_H_
