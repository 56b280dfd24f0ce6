#include "encoder/mpa_encoder.h"

#include <cstdio>
#include <cstring>

#include "common/output_path.h"
#include "encoder/frame_header.h"

namespace quillfen {

namespace {

constexpr double kHzPerKhz = 1000.0;

}  // namespace

MpaEncoder::MpaEncoder(DiagnosticLog& log, NamedBufferAllocator allocate)
    : log_(log), allocate_(allocate) {}

MpaEncoder::~MpaEncoder() { CloseEncoder(); }

void* MpaEncoder::Obtain(std::size_t size, const char* name) {
  void* block = allocate_(size, name);
  if (block == nullptr) log_.Printf(kNoBufferMessage, name);
  return block;
}

void MpaEncoder::ReleaseWorkingBuffers() {
  MpaEncoderState& st = state_;
  ReleaseNamedBuffer(st.sb_sample);
  ReleaseNamedBuffer(st.Win_que);
  ReleaseNamedBuffer(st.subband);
  ReleaseNamedBuffer(st.win_buf);
  ReleaseNamedBuffer(st.config.allocationTable);
  st.config.tableNumber = -1;
  ReleaseBitBuffer(st.writer);
}

void MpaEncoder::NoteWriteFailure() {
  if (!state_.writer.writeFailed || state_.writeFailureLogged) return;
  log_.Write(kWriteFailedMessage);
  state_.writeFailureLogged = true;
}

int MpaEncoder::OpenEncoder(char* path, std::int32_t bitrateIndex) {
  CloseEncoder();
  MpaEncoderState& st = state_;
  st.config.header = &st.header;
  st.config.tableNumber = -1;
  st.config.allocationTable = nullptr;
  st.header.version = 1;

  // Indexes 0 (free format) and 15 give no frame size; refusing them here keeps unusable
  // frames out of the file.
  if (!IsValidBitrateIndex(bitrateIndex)) {
    log_.Printf(kBadBitrateMessage, static_cast<int>(bitrateIndex));
    return -1;
  }

  RewriteExtension(path, ".mpa");
  st.extraSlot = 0;

  st.sb_sample = static_cast<SubbandSamples*>(Obtain(sizeof(SubbandSamples), "sb_sample"));
  st.Win_que = static_cast<WindowedValues*>(Obtain(sizeof(WindowedValues), "Win_que"));
  st.subband = static_cast<SampleCodeArray*>(Obtain(sizeof(SampleCodeArray), "subband"));
  st.win_buf =
      static_cast<const std::int16_t**>(Obtain(kChannels * sizeof(const std::int16_t*), "win_buf"));
  if (st.sb_sample == nullptr || st.Win_que == nullptr || st.subband == nullptr ||
      st.win_buf == nullptr) {
    ReleaseWorkingBuffers();
    return -1;
  }

  std::memset(st.allocation, 0, sizeof st.allocation);
  std::memset(st.scale_select, 0, sizeof st.scale_select);
  std::memset(st.scale_index, 0, sizeof st.scale_index);
  std::memset(st.mask_ratio, 0, sizeof st.mask_ratio);
  std::memset(st.psy_samples, 0, sizeof st.psy_samples);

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

  // The bit buffer and the allocation table are obtained before the file is created, so that
  // a missing buffer leaves no file behind; their contents do not depend on the file.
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

  st.writer.file = std::fopen(path, "wb");
  if (st.writer.file == nullptr) {
    log_.Write(kOpenFailedMessage);
    ReleaseWorkingBuffers();
    return -1;
  }
  st.writeFailureLogged = false;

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
  MpaEncoderState& st = state_;
  st.win_buf[0] = frameSamples[0];
  st.win_buf[1] = frameSamples[1];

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

  SubbandSamples& sb = *st.sb_sample;
  WindowedValues& windowed = *st.Win_que;
  for (int r = 0; r < kParts * kSamplesPerPart; ++r) {
    const int part = r / kSamplesPerPart;
    const int sample = r % kSamplesPerPart;
    for (int ch = 0; ch < kChannels; ++ch) {
      WindowSubband(st.analysis, st.win_buf[ch], windowed[ch], ch);
      FilterSubband(windowed[ch], sb[ch][part][sample]);
    }
  }

  ComputeScaleFactors(sb, st.scale_index, st.config.channelCount, st.config.subbandLimit);

  const double samplingFrequencyHz =
      kSamplingFrequencyKhz[st.header.samplingFrequencyIndex] * kHzPerKhz;
  for (int ch = 0; ch < kChannels; ++ch) {
    // The model refuses only a rate it has no tables for: then no frame can be coded.
    if (!PsychoAnalyze(st.psycho, frameSamples[ch], st.psy_samples[ch], ch, st.psy_ratios,
                       samplingFrequencyHz)) {
      return BitsWritten(st.writer);
    }
    std::memcpy(st.mask_ratio[ch], st.psy_ratios, sizeof st.psy_ratios);
  }

  SelectScaleFactorTransmission(st.scale_index, st.scale_select, st.config);
  AllocateBits(st.mask_ratio, st.scale_select, st.allocation, st.availableBits, st.config);

  WriteFrameHeader(st.config, st.writer);
  WriteAllocation(st.allocation, st.config, st.writer);
  WriteScaleFactors(st.allocation, st.scale_select, st.scale_index, st.config, st.writer);
  QuantizeSubbands(st.scale_index, sb, st.allocation, *st.subband, st.config);
  WriteSamples(*st.subband, st.allocation, st.config, st.writer);
  for (std::int32_t n = 0; n < st.availableBits; ++n) WriteBit(st.writer, 0);

  NoteWriteFailure();
  return BitsWritten(st.writer);
}

void MpaEncoder::CloseEncoder() {
  if (!isOpen()) return;
  FinishBitstream(state_.writer);
  NoteWriteFailure();
  ReleaseWorkingBuffers();
}

}  // namespace quillfen
