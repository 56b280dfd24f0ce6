// Whole streams of the model's two forms of the prediction: the encoder as built (phasors) and
// the same frames allocated from the ratios of the angles' form, written by the encoder's own
// stages. The ratios of the two forms differ in their last bits; the streams must not.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/diagnostic_log.h"
#include "encoder/internal/bit_allocation.h"
#include "encoder/internal/bitstream_writer.h"
#include "encoder/internal/frame_header.h"
#include "encoder/internal/mpa_encoder_state.h"
#include "encoder/internal/quantizer.h"
#include "encoder/internal/scale_factors.h"
#include "encoder/mpa_encoder.h"
#include "tests/psycho/reference_model.h"
#include "tests/psycho/test_signals.h"

namespace quillfen {

namespace {

constexpr int kFrames = 12;

// A stream's bytes as the writer or the encoder hands them on.
struct StreamBytes final : BitstreamOutput, MpaFrameOutput {
  void TakeBytes(const std::uint8_t* bytes, std::size_t count) override {
    stream.append(reinterpret_cast<const char*>(bytes), count);
  }
  void TakeFrameBytes(const std::uint8_t* bytes, std::size_t count) override {
    TakeBytes(bytes, count);
  }
  std::string stream;
};

// A frame of the angles' stream, from what the encoder left of the same frame: its subband
// samples, transmitted scale factors and selection codes, its frame length, and ratios of the
// angles' form in place of its own. Only the allocation depends on the ratios.
class AnglesStream {
 public:
  explicit AnglesStream(StreamBytes& output) {
    EXPECT_TRUE(InitBitBuffer(writer_, kBitBufferSize));
    writer_.output = &output;
  }
  ~AnglesStream() {
    FinishBitstream(writer_);
    ReleaseBitBuffer(writer_);
  }

  // Returns a note on how the allocation differs from the encoder's, empty when it does not.
  std::string Frame(const MpaEncoderState& st, const MaskRatioArray& mask_ratio) {
    AllocationArray allocation = {};
    std::int32_t availableBits = (st.wholeSlots + st.extraSlot) * st.bitsPerSlot;
    AllocateBits(mask_ratio, st.scaleSelect, allocation, availableBits, st.config);
    WriteFrameHeader(st.config, writer_);
    WriteAllocation(allocation, st.config, writer_);
    WriteScaleFactors(allocation, st.scaleSelect, st.scaleIndex, st.config, writer_);
    EXPECT_EQ(QuantizeSubbands(st.scaleIndex, *st.sbSample, allocation, codes_, st.config),
              QuantizeStatus::kScaled);
    WriteSamples(codes_, allocation, st.config, writer_);
    for (std::int32_t n = 0; n < availableBits; ++n) WriteBit(writer_, 0);

    std::ostringstream note;
    for (int c = 0; c < kChannels; ++c) {
      for (int s = 0; s < kSubbands; ++s) {
        if (allocation[c][s] == st.allocation[c][s]) continue;
        note << " channel " << c << " subband " << s << ": " << allocation[c][s] << " vs "
             << st.allocation[c][s] << " (ratio " << mask_ratio[c][s] << " vs "
             << st.maskRatio[c][s] << ", difference " << mask_ratio[c][s] - st.maskRatio[c][s]
             << ")";
      }
    }
    return note.str();
  }

 private:
  BitstreamWriter writer_;
  SampleCodeArray codes_ = {};
};

struct StreamCase {
  Signal signal;
  std::string name;
  std::int32_t bitrateIndex;
};

std::vector<StreamCase> AllStreamCases() {
  std::vector<StreamCase> cases;
  for (const SignalCase& s : AllSignals()) {
    for (std::int32_t index = 1; index <= 14; ++index) {
      cases.push_back({s.signal, s.name + "Index" + std::to_string(index), index});
    }
  }
  return cases;
}

class StreamForms : public testing::TestWithParam<StreamCase> {};

TEST_P(StreamForms, AnglesAndPhasorsGiveTheSameBytes) {
  const StreamCase& c = GetParam();
  const std::vector<std::int16_t> left = MakeSignal(c.signal, kFrames, 11);
  const std::vector<std::int16_t> right = MakeSignal(c.signal, kFrames, 12);
  StreamBytes phasors_stream;
  StreamBytes angles_output;

  auto tables = std::make_unique<ReferenceTables>();
  ReferenceSetup(44100.0, *tables);
  auto angles = std::make_unique<ReferenceModel>();
  std::int16_t psy_samples[kChannels][kPsyHistoryLen] = {};

  DiagnosticLog log;
  auto encoder = std::make_unique<MpaEncoder>(log);
  ASSERT_EQ(encoder->OpenEncoder(c.bitrateIndex, phasors_stream), 0);
  {
    AnglesStream angles_stream(angles_output);
    std::int16_t frame[kChannels][kSamplesPerFrame];
    for (int f = 0; f < kFrames; ++f) {
      MaskRatioArray mask_ratio = {};
      for (int s = 0; s < kSamplesPerFrame; ++s) {
        const auto at = static_cast<std::size_t>(f * kSamplesPerFrame + s);
        frame[0][s] = left[at];
        frame[1][s] = right[at];
      }
      for (int ch = 0; ch < kChannels; ++ch) {
        ReferenceAnalyze(*angles, *tables, frame[ch], psy_samples[ch], ch, mask_ratio[ch],
                         PredictionForm::kAngles);
      }
      encoder->EncodeFrame(frame);
      const std::string differs = angles_stream.Frame(*encoder->state(), mask_ratio);
      EXPECT_EQ(differs, "") << "frame " << f;
    }
  }
  encoder->CloseEncoder();

  const std::string& a = phasors_stream.stream;
  const std::string& b = angles_output.stream;
  ASSERT_GT(a.size(), 0u);
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) ASSERT_EQ(a[i], b[i]) << "byte " << i;
}

INSTANTIATE_TEST_SUITE_P(SignalsAndBitrates, StreamForms, testing::ValuesIn(AllStreamCases()),
                         [](const testing::TestParamInfo<StreamCase>& p) { return p.param.name; });

}  // namespace

}  // namespace quillfen
