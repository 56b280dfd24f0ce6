/*
 * Encodes stereo frames one at a time, charges the elapsed ticks to each step, and counts the
 * model's log and exp calls. The constructor fixes the stream settings and takes over the file.
 * Encode then settles padding, filters, runs Model for each channel, allocates bits, writes the
 * fields and samples, and passes the finished bytes to stdio, until Finish closes the file. One
 * State carries filter history, model history and padding lag from frame to frame, so frames must
 * arrive in stream order.
 */
#include "bench/encoder/stages/timed_encoder.h"

#include <cmath>
#include <cstring>

#include "bench/encoder/stages/cycle_clock.h"
#include "encoder/internal/bit_allocation.h"
#include "encoder/internal/bitstream_writer.h"
#include "encoder/internal/frame_config.h"
#include "encoder/internal/frame_header.h"
#include "encoder/internal/frame_slots.h"
#include "encoder/internal/mpa_encoder_state.h"
#include "encoder/internal/quantizer.h"
#include "encoder/internal/scale_factors.h"
#include "encoder/internal/subband_filter.h"
#include "psycho/internal/analysis_stages.h"
#include "psycho/internal/fft.h"
#include "psycho/masking_level.h"
#include "psycho/psycho_model_state.h"
#include "psycho/psycho_tables.h"

namespace quillfen {

namespace {

// The order must follow the Stage enum, since StageName indexes by its value. A missing last name
// would still compile and leave a null pointer.
constexpr const char* kStageNames[kStageCount] = {"filterbank",
                                                  "scale factors",
                                                  "model: window",
                                                  "model: transform",
                                                  "model: prediction",
                                                  "model: partitions",
                                                  "model: spreading+mask (log, exp)",
                                                  "model: thresholds",
                                                  "model: ratios (log)",
                                                  "scale-factor select",
                                                  "bit allocation",
                                                  "header+fields",
                                                  "quantize",
                                                  "sample codes+stuffing",
                                                  "frame to file (EndFrame, fwrite)"};

// SubbandRatios' layout (psycho/analysis_stages.cc), to see its arguments of log.
constexpr int kSubbandStride = 16;
constexpr int kSubbandLines = 17;
constexpr int kMinRuleSubbands = 13;
constexpr double kThresholdCeiling = 60802371420160.0;

}  // namespace

const char* StageName(Stage stage) { return kStageNames[stage]; }

// Tests a range, so the model's stages must stay contiguous in the enum.
bool IsModelStage(Stage stage) { return stage >= kStageWindow && stage <= kStageRatios; }

// config.header and writer.output point at members of this same object, so a State must keep its
// address; it is allocated once on the heap.
struct TimedEncoder::State {
  FrameHeaderInfo header;
  FrameConfig config;
  BitstreamWriter writer;
  FrameBytes frame;  // the writer's output, as the encoder's
  std::FILE* file = nullptr;
  AnalysisFifo analysis;
  PsychoModelState psycho;
  const PsychoTables* tables = nullptr;
  std::int16_t psySamples[kChannels][kPsyHistoryLen] = {};
  SubbandSamples subbands = {};
  ScaleIndexArray scaleIndex = {};
  ScaleSelectArray scaleSelect = {};
  AllocationArray allocation = {};
  MaskRatioArray maskRatio = {};
  SampleCodeArray codes = {};
  std::int32_t wholeSlots = 0;
  double slotFraction = 0.0;
  double slotLag = 0.0;
  // Borrowed from the caller, so it must outlive the encoding. When null, calls are still counted
  // but no arguments are stored.
  ArgumentLog* arguments = nullptr;
  MathCalls calls;
  bool ready = false;

  void Model(int ch, const std::int16_t* samples, StageTicks& t);
  void NoteMasking();
  void NoteRatios();
};

TimedEncoder::TimedEncoder(std::FILE* file, std::int32_t bitrateIndex, ArgumentLog* arguments)
    : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.arguments = arguments;
  s.config.header = &s.header;
  FrameHeaderInfo& h = s.header;
  h.version = 1;
  h.layer = 2;
  h.errorProtection = 0;
  h.bitrateIndex = bitrateIndex;
  h.samplingFrequencyIndex = 0;
  h.privateBit = 0;
  h.mode = 0;
  h.modeExtension = 0;
  h.copyright = 0;
  h.originalCopy = 1;
  h.emphasis = 0;
  s.tables = PsychoSetup(44100.0);
  if (s.tables == nullptr || !InitBitBuffer(s.writer, kBitBufferSize)) {
    // The file is owned from the call on, so a failed setup closes it here. s.file is still null
    // and ready still false, so it is not closed a second time.
    if (file != nullptr) std::fclose(file);
    return;
  }
  s.config.actualMode = h.mode;
  s.config.channelCount = 2;
  const std::int32_t limit = ChooseAllocationTable(s.config);
  if (limit < 0) {
    if (file != nullptr) std::fclose(file);
    return;
  }
  s.config.subbandLimit = limit;
  s.config.jointStereoBound = limit;
  s.writer.output = &s.frame;
  s.file = file;
  const FrameGeometry geometry = ComputeFrameGeometry(h.bitrateIndex, h.samplingFrequencyIndex);
  s.wholeSlots = geometry.wholeSlots;
  s.slotFraction = geometry.slotFraction;
  s.slotLag = -s.slotFraction;
  // Without a fraction Encode leaves the padding bit alone, so it is set once here.
  if (s.slotFraction == 0.0) h.padding = 0;
  s.ready = true;
}

TimedEncoder::~TimedEncoder() {
  if (state_->ready) Finish();
  ReleaseBitBuffer(state_->writer);
  ReleaseNamedBuffer(state_->config.allocationTable);
}

bool TimedEncoder::Ready() const { return state_->ready; }

const MathCalls& TimedEncoder::Calls() const { return state_->calls; }

bool TimedEncoder::Finish() {
  State& s = *state_;
  if (!s.ready) return false;
  // Cleared first, so that a second call, or the destructor after an explicit Finish, returns
  // before closing the file again.
  s.ready = false;
  // The error flag must be read before fclose ends the stream. It holds earlier fwrite failures,
  // which Encode does not check; fclose reports a failed last flush and runs even when ok is
  // false.
  const bool ok = s.file != nullptr && std::ferror(s.file) == 0;
  return s.file != nullptr && std::fclose(s.file) == 0 && ok;
}

// The unpredictabilities between the clamps went through MaskingPowerRatio: one log and one
// exp each, with the exponent formed as psycho/masking_level.h forms it.
void TimedEncoder::State::NoteMasking() {
  const PsychoWorkspace& w = psycho.work;
  const PsychoTables& t = *tables;
  for (int i = 0; i < kPsyPartitionCount; ++i) {
    const double cb = w.cb[i];
    if (!(cb > kTonalityLowCb && cb < kTonalityHighCb)) continue;
    ++calls.log;
    ++calls.exp;
    if (arguments == nullptr) continue;
    // This is -log10(2 * cb): cb = 0.5 gives about 0, so q is the noise value alone, and cb = 0.05
    // gives about 1, so q is tmn alone.
    const double tb = -0.434294482 * std::log(cb) - 0.301029996;
    double q = tb * t.tmn[i] + kNoiseMaskingToneDb * (1.0 - tb);
    if (q < t.minSnr[i]) q = t.minSnr[i];
    arguments->unpredictability.push_back(cb);
    // The factor is -ln(10) / 10, so exp of this product equals 10 to the power -q / 10.
    arguments->masking.push_back(-0.2302585093 * q);
  }
}

// The 32 quotients of SubbandRatios, formed as it forms them.
void TimedEncoder::State::NoteRatios() {
  calls.log += kSubbands;
  if (arguments == nullptr) return;
  const PsychoWorkspace& w = psycho.work;
  for (int sb = 0; sb < kSubbands; ++sb) {
    const int lo = kSubbandStride * sb;
    double e = 0.0;
    for (int k = lo; k < lo + kSubbandLines; ++k) e += w.energy[k];
    // Low subbands divide by 17 times their smallest threshold, the others by the sum. With 17
    // energies of 2, sixteen thresholds of 1 and one of 0.5, the first rule gives 34 / 8.5 = 4,
    // the second 34 / 16.5, about 2.06.
    if (sb < kMinRuleSubbands) {
      double th = kThresholdCeiling;
      for (int k = lo; k < lo + kSubbandLines; ++k) {
        if (w.fthr[k] < th) th = w.fthr[k];
      }
      arguments->ratio.push_back(e / (kSubbandLines * th));
    } else {
      double th = 0.0;
      for (int k = lo; k < lo + kSubbandLines; ++k) th += w.fthr[k];
      arguments->ratio.push_back(e / th);
    }
  }
}

// PsychoAnalyze (psycho/psycho_analysis.cc) for one channel, a clock reading between stages.
void TimedEncoder::State::Model(int ch, const std::int16_t* samples, StageTicks& t) {
  PsychoWorkspace& w = psycho.work;
  const PsychoTables& tab = *tables;
  // The slot numbers are shared by both channels and flip once per block. Two blocks per call
  // bring them back to where they were, so the next channel starts from the same slots.
  for (int b = 0; b < 2; ++b) {
    std::uint64_t t0 = CycleCount();
    ShiftAndWindow(samples + b * kPsyBlockShift, psySamples[ch], w);
    std::uint64_t t1 = CycleCount();
    t.ticks[kStageWindow] += t1 - t0;
    FftEnergyPhaseLowerLines(w.wsamp_r, w.wsamp_i, w.lineRe, w.lineIm, w.energy, w.phaseZero);
    t0 = CycleCount();
    t.ticks[kStageFft] += t0 - t1;

    // slot_cur and slot_prev2 name the same row: the block from two steps back is replaced by the
    // new one.
    if (psycho.slot_cur == 0) {
      psycho.slot_cur = 1;
      psycho.slot_prev2 = 1;
    } else {
      psycho.slot_cur = 0;
      psycho.slot_prev2 = 0;
    }
    psycho.slot_prev = (psycho.slot_prev == 0) ? 1 : 0;
    const int cur = psycho.slot_cur;
    const int prev = psycho.slot_prev;
    const int prev2 = psycho.slot_prev2;
    double(*r)[kPsyLines] = psycho.r[ch];
    double(*ur)[kPsyLines] = psycho.ur[ch];
    double(*ui)[kPsyLines] = psycho.ui[ch];
    Unpredictability(
        w, {r[prev], ur[prev], ui[prev], r[prev2], ur[prev2], ui[prev2], r[cur], ur[cur], ui[cur]});
    t1 = CycleCount();
    t.ticks[kStagePredict] += t1 - t0;
    PartitionSums(tab, w);
    t0 = CycleCount();
    t.ticks[kStagePartitions] += t0 - t1;
    SpreadAndMask(tab, w);
    t1 = CycleCount();
    t.ticks[kStageSpread] += t1 - t0;
    // Runs between two clock readings that no stage is charged for, so the bookkeeping does not
    // inflate the spreading or threshold times.
    NoteMasking();
    t0 = CycleCount();
    Thresholds(tab, w);
    t1 = CycleCount();
    t.ticks[kStageThresholds] += t1 - t0;
    SubbandRatios(w, w.snrtmp[b]);
    t0 = CycleCount();
    t.ticks[kStageRatios] += t0 - t1;
    NoteRatios();
  }
  const std::uint64_t t0 = CycleCount();
  for (int sb = 0; sb < kSubbands; ++sb) {
    const double a = w.snrtmp[0][sb];
    const double b = w.snrtmp[1][sb];
    maskRatio[ch][sb] = (a > b) ? a : b;
  }
  t.ticks[kStageRatios] += CycleCount() - t0;
}

// MpaEncoder::EncodeFrame (encoder/mpa_encoder.cc), a clock reading between stages.
void TimedEncoder::Encode(const StereoFrame& frame, StageTicks& t) {
  State& s = *state_;
  std::int32_t extraSlot = 0;
  if (s.slotFraction != 0.0) {
    // With a fraction of 0.75 the lag starts at -0.75 and the test compares with -0.25. Three
    // frames are padded (lag -0.5, -0.25, 0), the fourth is not and returns the lag to -0.75,
    // which averages 0.75 extra slots per frame.
    if (s.slotLag > s.slotFraction - 1.0) {
      s.header.padding = 0;
      s.slotLag = s.slotLag - s.slotFraction;
    } else {
      extraSlot = 1;
      s.header.padding = 1;
      s.slotLag = (1.0 - s.slotFraction) + s.slotLag;
    }
  }
  std::int32_t availableBits = (s.wholeSlots + extraSlot) * kBitsPerSlot;

  std::uint64_t t0 = CycleCount();
  const std::int16_t* position[kChannels] = {frame[0], frame[1]};
  for (int r = 0; r < kParts * kSamplesPerPart; ++r) {
    const int part = r / kSamplesPerPart;
    const int sample = r % kSamplesPerPart;
    for (int ch = 0; ch < kChannels; ++ch) {
      WindowAndFilterSubband(s.analysis, position[ch], s.subbands[ch][part][sample], ch);
    }
  }
  std::uint64_t t1 = CycleCount();
  t.ticks[kStageFilterbank] += t1 - t0;
  ComputeScaleFactors(s.subbands, s.scaleIndex, s.config.channelCount, s.config.subbandLimit);
  t0 = CycleCount();
  t.ticks[kStageScaleFactors] += t0 - t1;

  for (int ch = 0; ch < kChannels; ++ch) s.Model(ch, frame[ch], t);

  // A fresh reading, because Model has already charged its own time.
  t0 = CycleCount();
  SelectScaleFactorTransmission(s.scaleIndex, s.scaleSelect, s.config);
  t1 = CycleCount();
  t.ticks[kStageSelect] += t1 - t0;
  AllocateBits(s.maskRatio, s.scaleSelect, s.allocation, availableBits, s.config);
  t0 = CycleCount();
  t.ticks[kStageAllocate] += t0 - t1;
  WriteFrameHeader(s.config, s.writer);
  WriteAllocation(s.allocation, s.config, s.writer);
  WriteScaleFactors(s.allocation, s.scaleSelect, s.scaleIndex, s.config, s.writer);
  t1 = CycleCount();
  t.ticks[kStageFields] += t1 - t0;
  // The encoder counts the frames that were not scaled; so does nothing here.
  static_cast<void>(QuantizeSubbands(s.scaleIndex, s.subbands, s.allocation, s.codes, s.config));
  t0 = CycleCount();
  t.ticks[kStageQuantize] += t0 - t1;
  WriteSamples(s.codes, s.allocation, s.config, s.writer);
  // Fills what AllocateBits left unspent with zero bits, so the frame reaches its full length.
  for (std::int32_t n = 0; n < availableBits; ++n) WriteBit(s.writer, 0);
  t1 = CycleCount();
  t.ticks[kStageSamples] += t1 - t0;
  EndFrame(s.writer);
  // As the capture's file takes a frame (capture/capture_file.cc): one buffered fwrite.
  std::fwrite(s.frame.data, 1, s.frame.size, s.file);
  // Empties the buffer for the next frame, whose fwrite would otherwise start with bytes already
  // written.
  s.frame.size = 0;
  t.ticks[kStageEndFrame] += CycleCount() - t1;
}

}  // namespace quillfen
