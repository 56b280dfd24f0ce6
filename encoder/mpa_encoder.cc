#include "encoder/mpa_encoder.h"

#include <cstring>
#include <new>

#include "encoder/bitrate_tables.h"
#include "encoder/internal/frame_header.h"
#include "encoder/internal/frame_slots.h"
#include "encoder/internal/mpa_encoder_state.h"

namespace quillfen {

namespace {

constexpr double kHzPerKhz = 1000.0;

}  // namespace

// The state is large (the model's history alone is about 100 KiB): a filter that cannot have it
// fails its opens, with a message, rather than its construction.
MpaEncoder::MpaEncoder(DiagnosticLog& log, NamedBufferAllocator allocate)
    : log_(log), allocate_(allocate), state_(new (std::nothrow) MpaEncoderState) {}

MpaEncoder::~MpaEncoder() { CloseEncoder(); }

bool MpaEncoder::isOpen() const { return state_ != nullptr && state_->output != nullptr; }

void* MpaEncoder::Obtain(std::size_t size, const char* name) {
  void* block = allocate_(size, name);
  if (block == nullptr) log_.Printf(kNoBufferMessage, name);
  return block;
}

void MpaEncoder::ReleaseWorkingBuffers() {
  MpaEncoderState& st = *state_;
  st.sbSample.reset();
  st.winQue.reset();
  st.subband.reset();
  st.winBuf.reset();
  ReleaseNamedBuffer(st.config.allocationTable);
  st.config.tableNumber = -1;
  ReleaseBitBuffer(st.writer);
}

int MpaEncoder::OpenEncoder(std::int32_t bitrateIndex, MpaFrameOutput& output) {
  CloseEncoder();
  if (state_ == nullptr) {
    log_.Printf(kNoBufferMessage, "MpaEncoderState");
    return -1;
  }
  MpaEncoderState& st = *state_;
  st.config.header = &st.header;
  st.config.tableNumber = -1;
  st.config.allocationTable = nullptr;
  st.header.version = 1;

  // Indexes 0 (free format) and 15 give no frame size; refusing them here keeps unusable
  // frames out of the stream.
  if (!IsValidBitrateIndex(bitrateIndex)) {
    log_.Printf(kBadBitrateMessage, static_cast<int>(bitrateIndex));
    return -1;
  }

  st.extraSlot = 0;

  st.sbSample.reset(static_cast<SubbandSamples*>(Obtain(sizeof(SubbandSamples), "sb_sample")));
  st.winQue.reset(static_cast<WindowedValues*>(Obtain(sizeof(WindowedValues), "Win_que")));
  st.subband.reset(static_cast<SampleCodeArray*>(Obtain(sizeof(SampleCodeArray), "subband")));
  st.winBuf.reset(static_cast<const std::int16_t**>(
      Obtain(kChannels * sizeof(const std::int16_t*), "win_buf")));
  if (st.sbSample == nullptr || st.winQue == nullptr || st.subband == nullptr ||
      st.winBuf == nullptr) {
    ReleaseWorkingBuffers();
    return -1;
  }

  std::memset(st.allocation, 0, sizeof st.allocation);
  std::memset(st.scaleSelect, 0, sizeof st.scaleSelect);
  std::memset(st.scaleIndex, 0, sizeof st.scaleIndex);
  std::memset(st.maskRatio, 0, sizeof st.maskRatio);
  std::memset(st.psySamples, 0, sizeof st.psySamples);

  FrameHeaderInfo& h = st.header;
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

  if (!InitBitBuffer(st.writer, kBitBufferSize, allocate_)) {
    log_.Printf(kNoBufferMessage, "buffer");
    ReleaseWorkingBuffers();
    return -1;
  }
  st.config.actualMode = h.mode;
  st.config.channelCount = h.mode == 3 ? 1 : 2;
  const std::int32_t limit = ChooseAllocationTable(st.config, allocate_);
  if (limit < 0) {
    log_.Printf(kNoBufferMessage, "alloc");
    ReleaseWorkingBuffers();
    return -1;
  }
  st.config.subbandLimit = limit;
  st.config.jointStereoBound = limit;

  st.writer.output = &st.frame;
  st.frame.size = 0;
  st.output = &output;
  st.notScaledFrames = 0;

  // The filterbank's window reaches 480 samples back and the model predicts from two blocks
  // back: from an earlier stream's history, the first frames would carry that capture's audio.
  st.analysis = AnalysisFifo{};
  st.psycho.ClearHistory();

  st.bitsPerSlot = kBitsPerSlot;
  st.samplesPerFrame = kSamplesPerFrame;
  const FrameGeometry geometry = ComputeFrameGeometry(h.bitrateIndex, h.samplingFrequencyIndex);
  st.wholeSlots = geometry.wholeSlots;
  st.slotFraction = geometry.slotFraction;
  st.slotLag = -st.slotFraction;
  if (st.slotFraction == 0.0) h.padding = 0;
  return 0;
}

std::int32_t MpaEncoder::EncodeFrame(
    const std::int16_t (&frameSamples)[kChannels][kSamplesPerFrame]) {
  if (!isOpen()) return 0;
  MpaEncoderState& st = *state_;
  st.winBuf[0] = frameSamples[0];
  st.winBuf[1] = frameSamples[1];

  if (st.slotFraction != 0.0) {
    if (st.slotLag > st.slotFraction - 1.0) {
      st.extraSlot = 0;
      st.header.padding = 0;
      st.slotLag = st.slotLag - st.slotFraction;
    } else {
      st.extraSlot = 1;
      st.header.padding = 1;
      st.slotLag = (1.0 - st.slotFraction) + st.slotLag;
    }
  }
  st.availableBits = (st.wholeSlots + st.extraSlot) * st.bitsPerSlot;

  // The windowed values are needed only on the way to the subband samples: the filterbank
  // keeps them in registers instead of the "Win_que" buffer.
  SubbandSamples& sb = *st.sbSample;
  for (int r = 0; r < kParts * kSamplesPerPart; ++r) {
    const int part = r / kSamplesPerPart;
    const int sample = r % kSamplesPerPart;
    for (int ch = 0; ch < kChannels; ++ch) {
      WindowAndFilterSubband(st.analysis, st.winBuf.get()[ch], sb[ch][part][sample], ch);
    }
  }

  ComputeScaleFactors(sb, st.scaleIndex, st.config.channelCount, st.config.subbandLimit);

  const double samplingFrequencyHz =
      kSamplingFrequencyKhz[st.header.samplingFrequencyIndex] * kHzPerKhz;
  for (int ch = 0; ch < kChannels; ++ch) {
    // The model refuses only a rate it has no tables for: then no frame can be coded.
    if (!PsychoAnalyze(st.psycho, frameSamples[ch], st.psySamples[ch], ch, st.psyRatios,
                       samplingFrequencyHz)) {
      return BitsWritten(st.writer);
    }
    std::memcpy(st.maskRatio[ch], st.psyRatios, sizeof st.psyRatios);
  }

  SelectScaleFactorTransmission(st.scaleIndex, st.scaleSelect, st.config);
  AllocateBits(st.maskRatio, st.scaleSelect, st.allocation, st.availableBits, st.config);

  WriteFrameHeader(st.config, st.writer);
  WriteAllocation(st.allocation, st.config, st.writer);
  WriteScaleFactors(st.allocation, st.scaleSelect, st.scaleIndex, st.config, st.writer);
  if (QuantizeSubbands(st.scaleIndex, sb, st.allocation, *st.subband, st.config) ==
      QuantizeStatus::kNotScaled) {
    ++st.notScaledFrames;
  }
  WriteSamples(*st.subband, st.allocation, st.config, st.writer);
  for (std::int32_t n = 0; n < st.availableBits; ++n) WriteBit(st.writer, 0);
  EndFrame(st.writer);

  st.output->TakeFrameBytes(st.frame.data, st.frame.size);
  st.frame.size = 0;
  return BitsWritten(st.writer);
}

void MpaEncoder::CloseEncoder() {
  if (!isOpen()) return;
  // Every frame ended on a byte boundary and went out whole: the buffer holds nothing more.
  state_->output = nullptr;
  ReleaseWorkingBuffers();
}

}  // namespace quillfen
