// The encoder's stages written out in their plain, direct form, as the text of the formats
// gives them: the references that the tests hold the fast stages and the whole frame pipeline
// to, bit for bit.
#ifndef QUILLFEN_TESTS_ENCODER_REFERENCE_STAGES_H_
#define QUILLFEN_TESTS_ENCODER_REFERENCE_STAGES_H_

#include <cstdint>
#include <string>

#include "encoder/internal/bit_allocation.h"
#include "encoder/internal/bitstream_writer.h"
#include "encoder/internal/frame_config.h"
#include "encoder/internal/quantizer.h"
#include "encoder/internal/scale_factors.h"
#include "encoder/internal/subband_filter.h"
#include "psycho/psycho_analysis.h"
#include "psycho/psycho_model_state.h"

namespace quillfen {

namespace encoder_reference {

// The filterbank written out directly: a linear history, newest sample first, shifted by 32
// for every block; the window, the eightfold fold and the matrix product in their plain form.
class DirectFilterbank {
 public:
  void Block(const std::int16_t* samples, double out[kSubbands]) {
    for (int i = kAnalysisWindowLength - 1; i >= kSamplesPerBlock; --i) {
      history_[i] = history_[i - kSamplesPerBlock];
    }
    for (int i = 0; i < kSamplesPerBlock; ++i) history_[31 - i] = samples[i] / 32768.0;
    const double* window = AnalysisWindow();
    double z[kAnalysisWindowLength];
    for (int i = 0; i < kAnalysisWindowLength; ++i) z[i] = history_[i] * window[i];
    const auto& m = AnalysisFilterMatrix();
    for (int i = 0; i < kSubbands; ++i) {
      double s = 0.0;
      for (int k = 0; k < kFilterColumns; ++k) {
        double y = 0.0;
        for (int j = 0; j < 8; ++j) y = y + z[k + 64 * j];
        s = s + m[i][k] * y;
      }
      out[i] = s;
    }
  }

 private:
  double history_[kAnalysisWindowLength] = {};
};

// The scale-factor index of a part's peak: the scan from index 62 downward.
std::uint32_t DirectScaleIndex(double peak);

// The allocation as a full scan per pass, with the three running totals and the explicit
// open / allocated / closed states.
void DirectAllocateBits(const MaskRatioArray& maskRatio, const ScaleSelectArray& scaleSelect,
                        AllocationArray& allocation, std::int32_t& availableBits,
                        const FrameConfig& config);

// The code of one sample, step by step, clipped to 0 .. steps - 1.
std::uint32_t DirectQuantize(double x, const AllocationEntry& entry);

// A whole stream made with the stages above (and the writer, the header, the selection of
// the transmitted scale factors and the model of the library), frame by frame in the order of
// the frame pipeline, into `output`, which must outlive it.
class DirectEncoder {
 public:
  DirectEncoder(BitstreamOutput& output, std::int32_t bitrateIndex);
  ~DirectEncoder();
  DirectEncoder(const DirectEncoder&) = delete;
  DirectEncoder& operator=(const DirectEncoder&) = delete;

  void EncodeFrame(const std::int16_t (&frame)[kChannels][kSamplesPerFrame]);
  // Ends the stream.
  void Finish();

 private:
  FrameHeaderInfo header_;
  FrameConfig config_;
  BitstreamWriter writer_;
  DirectFilterbank filterbank_[kChannels];
  PsychoModelState psycho_;
  std::int16_t psy_samples_[kChannels][kPsyHistoryLen] = {};
  std::int32_t wholeSlots_ = 0;
  double slotFraction_ = 0.0;
  double slotLag_ = 0.0;
  SubbandSamples sb_ = {};
  SampleCodeArray codes_ = {};
};

}  // namespace encoder_reference

}  // namespace quillfen

#endif  // QUILLFEN_TESTS_ENCODER_REFERENCE_STAGES_H_
