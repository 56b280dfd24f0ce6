// The encoder's frames against the frame pipeline assembled from the plain, direct stages:
// every fast stage must leave the stream bit for bit as the direct one makes it.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "encoder/mpa_encoder.h"
#include "tests/encoder/encoder_test_support.h"
#include "tests/encoder/reference_stages.h"

namespace quillfen {

namespace {

using encoder_reference::DirectEncoder;
using encoder_test::EncodedStream;
using encoder_test::FillToneFrame;
using encoder_test::StereoFrame;
using encoder_test::WrittenBytes;

enum class Signal { kTones, kLoudNoise, kSilenceThenClicks };

void MakeFrame(Signal signal, int n, StereoFrame& frame) {
  switch (signal) {
    case Signal::kTones:
      // The first frequency rises with n, from 440 at frame 0 to 1291 at frame 23, so the signal
      // keeps changing.
      FillToneFrame(frame, n, 440.0 + 37.0 * n, 6000.0, 9000.0);
      break;
    case Signal::kLoudNoise: {
      // Seeding from n makes each frame's noise repeatable yet different from its neighbours'. The
      // state runs on from one channel into the next, so the channels differ too, and the unsigned
      // arithmetic wraps modulo 2^32.
      std::uint32_t state = 99u + static_cast<std::uint32_t>(n) * 7919u;
      for (auto& channel : frame) {
        for (std::int16_t& v : channel) {
          state = state * 1664525u + 1013904223u;
          v = static_cast<std::int16_t>(state >> 16);  // full scale
        }
      }
      break;
    }
    case Signal::kSilenceThenClicks:
      for (auto& channel : frame) {
        for (int i = 0; i < kSamplesPerFrame; ++i) {
          channel[i] = (n > 2 && i % 300 == 0) ? 32767 : (i % 300 == 1 ? -32768 : 0);
        }
      }
      break;
  }
}

struct PipelineCase {
  const char* name;
  std::int32_t bitrateIndex;
  Signal signal;
};

class PipelineTest : public ::testing::TestWithParam<PipelineCase> {};

// Feeds the same 24 frames in the same order to both encoders. Each lives through the whole run,
// so a difference that only builds up over several frames shows as well.
TEST_P(PipelineTest, StreamEqualsTheDirectPipeline) {
  const PipelineCase& c = GetParam();
  constexpr int kFrames = 24;

  DiagnosticLog log;
  MpaEncoder encoder(log);
  EncodedStream fast;
  ASSERT_EQ(encoder.OpenEncoder(c.bitrateIndex, fast), 0);
  WrittenBytes direct;
  auto reference = std::make_unique<DirectEncoder>(direct, c.bitrateIndex);
  StereoFrame frame;
  for (int n = 0; n < kFrames; ++n) {
    MakeFrame(c.signal, n, frame);
    encoder.EncodeFrame(frame);
    reference->EncodeFrame(frame);
  }
  // Both streams are ended before the comparison, so bytes handed on at the close would count too.
  encoder.CloseEncoder();
  reference->Finish();

  const std::string& a = fast.stream;
  const std::string& b = direct.stream;
  // The sizes must match first, because the loop indexes both strings by the length of a.
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    ASSERT_EQ(a[i], b[i]) << "first difference at byte " << i;
  }
}

// By TableForBitrateIndex these cases reach all three allocation tables: indexes 1 and 4 use table
// 2, 7 and 9 table 0, and 11, 12 and 14 table 1. The names end up in the test names, so they must
// be unique and hold no spaces or punctuation.
const PipelineCase kPipelineCases[] = {
    {"Tones32k", 1, Signal::kTones},
    {"Tones112k", 7, Signal::kTones},
    {"Tones224k", 11, Signal::kTones},
    {"Tones384k", 14, Signal::kTones},
    {"Noise64k", 4, Signal::kLoudNoise},
    {"Noise224k", 11, Signal::kLoudNoise},
    {"Clicks160k", 9, Signal::kSilenceThenClicks},
    {"Clicks256k", 12, Signal::kSilenceThenClicks},
};

INSTANTIATE_TEST_SUITE_P(Signals, PipelineTest, ::testing::ValuesIn(kPipelineCases),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace

}  // namespace quillfen
