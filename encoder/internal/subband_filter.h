// The Layer II analysis filterbank: 32 new samples of a channel in, one sample of each of the
// 32 subbands out: the analysis subband filter of ISO/IEC 11172-3 Annex C.
//
// WindowSubband shifts 32 samples into the channel's 512-sample history and applies the
// analysis window; FilterSubband folds the 512 windowed values to 64 and multiplies them with
// the 32 x 64 cosine matrix. The history belongs to one encoder (one filter) and carries over
// from block to block, frame to frame and capture to capture of that encoder, so consecutive
// blocks overlap by 480 samples. The window and the matrix are constants of the process.
//
// Every value is computed in IEEE double in the order written here; the output does not
// depend on the machine. The inner loops run in the build of the process's kernel level
// (common/kernel_level.h; the builds are internal to encoder/), every one with these bits.
#ifndef QUILLFEN_ENCODER_INTERNAL_SUBBAND_FILTER_H_
#define QUILLFEN_ENCODER_INTERNAL_SUBBAND_FILTER_H_

#include <cstdint>

#include "common/frame_geometry.h"
#include "encoder/filter_matrix.h"

namespace quillfen {

constexpr int kAnalysisWindowLength = 512;
// One block of new samples makes one sample of every subband.
constexpr int kSamplesPerBlock = kSubbands;
// A 16-bit sample enters the history times 2^-15, into [-1, 1).
constexpr double kSampleScale = 0.000030517578125;

// The filterbank history of one encoder: the last 512 input samples of each channel, scaled
// to [-1, 1), in a ring addressed through the channel's offset (a multiple of 32 in 0 to 480).
// Zero at creation; never reset by the encoder.
struct AnalysisFifo {
  double x[2][kAnalysisWindowLength] = {};
  std::int32_t offset[2] = {0, 0};
};

// The 512 analysis window coefficients, ISO/IEC 11172-3 Table C.1 (analysis_window_tables.cc).
const double* AnalysisWindow();

// The matrix the filterbank multiplies with: kAnalysisFilterMatrix (encoder/filter_matrix.h).
const double (&AnalysisFilterMatrix())[kSubbands][kFilterColumns];

// Takes the 32 samples at `position` (advanced by 32), scales each by 2^-15 into the history
// of `channel` (0 or 1), the first of them as the oldest, and writes the 512 windowed values
// z[i] = history sample i steps older than the newest x window[i]. Moves the channel's offset
// back by 32 (modulo 512).
void WindowSubband(AnalysisFifo& fifo, const std::int16_t*& position,
                   double z[kAnalysisWindowLength], int channel);

// From 512 windowed values: y[k] = 0.0 + z[k] + z[k + 64] + ... + z[k + 448] (in that order)
// for k = 0 to 63, then s[i] = sum over k = 0 to 63 of M[i][k] x y[k], accumulated from 0.0 in
// ascending k. Writes the 32 subband samples s.
void FilterSubband(const double z[kAnalysisWindowLength], double s[kSubbands]);

// WindowSubband and FilterSubband in one, for a caller that needs only the subband samples:
// the same history update and the same s, bit for bit, without writing the windowed values.
void WindowAndFilterSubband(AnalysisFifo& fifo, const std::int16_t*& position, double s[kSubbands],
                            int channel);

}  // namespace quillfen

#endif  // QUILLFEN_ENCODER_INTERNAL_SUBBAND_FILTER_H_
