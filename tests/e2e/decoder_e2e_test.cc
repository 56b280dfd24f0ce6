// MPEG captures end to end: generated signals through quillfen-capture at every bit-rate index,
// each stream parsed against the frame geometry and decoded by ffmpeg and mpg123, which must
// have nothing at all to say. The decoded tones are compared with the same input captured as
// 44.1 kHz WAV (the converter's output, which is what the encoder was given), after the
// decoder's delay is found.
#include <gtest/gtest.h>

#include <cmath>
#include <future>
#include <string>
#include <vector>

#include "tests/support/decoder_runner.h"
#include "tests/support/mpa_stream.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/signal_generators.h"
#include "tests/support/test_files.h"
#include "tests/support/wav_bytes.h"

namespace quillfen {

namespace {

using qf_test::DecodeResult;
using qf_test::MpaStream;
using qf_test::ProcessResult;
using qf_test::SignalKind;

constexpr std::int64_t kInputPairs = 96000;                // 2 s at 48 kHz
constexpr std::int64_t kConvertedSamples = 88200;          // the same at 44.1 kHz
constexpr std::size_t kFrames = kConvertedSamples / 1152;  // 76; the last 648 samples make none

constexpr SignalKind kSignals[] = {SignalKind::kSilence, SignalKind::kTone1k, SignalKind::kTwoTones,
                                   SignalKind::kWhiteNoise, SignalKind::kSweep};

// The padding bit of each frame as the encoder's fractional-slot account gives it: the
// average slots per frame in double precision, the lag starting at minus its fraction.
std::vector<bool> ExpectedPadding(int bitrateIndex, std::size_t frames) {
  const double average = 1152 / 44.1 * qf_test::Layer2Kbps(bitrateIndex) / 8;
  const double fraction = average - static_cast<int>(average);
  double lag = -fraction;
  std::vector<bool> padded;
  for (std::size_t k = 0; k < frames; ++k) {
    if (fraction == 0.0) {
      padded.push_back(false);
    } else if (lag > fraction - 1.0) {
      lag -= fraction;
      padded.push_back(false);
    } else {
      lag = (1.0 - fraction) + lag;
      padded.push_back(true);
    }
  }
  return padded;
}

// SNR in dB of `decoded` against `reference` (one channel each), the decoded signal read
// `delay` samples later. Only the span from `skip` samples in to `skip` before the end counts,
// leaving out the filterbank's start and the end of the stream.
double SnrDb(const std::vector<std::int16_t>& reference, const std::vector<std::int16_t>& decoded,
             std::size_t delay, std::size_t skip) {
  const std::size_t n =
      std::min(reference.size(), decoded.size() - std::min(decoded.size(), delay));
  double signal = 0.0;
  double noise = 0.0;
  for (std::size_t i = skip; i + skip < n; ++i) {
    const double r = reference[i];
    const double d = decoded[i + delay];
    signal += r * r;
    noise += (d - r) * (d - r);
  }
  return 10.0 * std::log10(signal / std::max(noise, 1e-9));
}

// The delay (0 to 1199 samples) at which `decoded` matches `reference` best. The signal must
// not repeat within that range: a pure 1 kHz tone repeats every 441 samples at 44.1 kHz.
std::size_t FindDelay(const std::vector<std::int16_t>& reference,
                      const std::vector<std::int16_t>& decoded, std::size_t skip) {
  std::size_t best = 0;
  double bestSnr = -1e9;
  for (std::size_t delay = 0; delay < 1200; ++delay) {
    const double snr = SnrDb(reference, decoded, delay, skip);
    if (snr > bestSnr) {
      bestSnr = snr;
      best = delay;
    }
  }
  return best;
}

// Mean square of interleaved samples.
double MeanPower(const std::vector<std::int16_t>& pcm) {
  double sum = 0.0;
  for (std::int16_t s : pcm) sum += static_cast<double>(s) * s;
  return pcm.empty() ? 0.0 : sum / static_cast<double>(pcm.size());
}

std::vector<std::int16_t> WavSamples(const std::string& bytes) {
  std::vector<std::int16_t> pcm((bytes.size() - 44) / 2);
  for (std::size_t i = 0; i < pcm.size(); ++i) {
    const auto lo = static_cast<std::uint8_t>(bytes[44 + 2 * i]);
    const auto hi = static_cast<std::uint8_t>(bytes[44 + 2 * i + 1]);
    pcm[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>(lo | (hi << 8)));
  }
  return pcm;
}

ProcessResult RunCapture(std::vector<std::string> args) {
  args.insert(args.begin(), {QF_CAPTURE_BINARY, "--quiet"});
  return qf_test::RunProcess(args);
}

// The floors of the tone comparisons per bit-rate index, in dB: 3 dB under what the encoder
// gave when these tests were written (2 s of each signal, the lowest of both channels and both
// decoders; ffmpeg and mpg123 agree within 1 dB). At 32 to 96 kbit/s only eight subbands
// (up to 5.5 kHz) are coded, which holds both tones.
struct SnrFloor {
  double tone;
  double twoTones;
};
constexpr SnrFloor kSnrFloors[15] = {
    {0, 0},  // index 0 is not used
    // Measured (lowest of both channels and both decoders), 1 kHz tone / two tones:
    {40, 19},  // 32 kbit/s: 43.8 / 22.6 dB
    {46, 32},  // 48 kbit/s: 49.9 / 35.4
    {52, 35},  // 56 kbit/s: 55.8 / 38.6
    {52, 35},  // 64 kbit/s: 55.9 / 38.6
    {58, 35},  // 80 kbit/s: 61.3 / 38.6
    {64, 39},  // 96 kbit/s: 67.1 / 42.1
    {64, 37},  // 112 kbit/s: 67.6 / 40.2
    {69, 37},  // 128 kbit/s: 72.8 / 40.2
    {70, 46},  // 160 kbit/s: 73.2 / 49.9
    {74, 50},  // 192 kbit/s: 77.4 / 53.7
    {77, 53},  // 224 kbit/s: 80.0 / 56.8
    {79, 55},  // 256 kbit/s: 82.7 / 58.6
    {80, 59},  // 320 kbit/s: 83.2 / 62.2
    {80, 62},  // 384 kbit/s: 83.6 / 65.5
};

class DecoderEndToEndTest : public ::testing::TestWithParam<int> {
 protected:
  static void SetUpTestSuite() {
    decodersAvailable_ = qf_test::ProgramAvailable("ffmpeg") && qf_test::ProgramAvailable("mpg123");
  }
  static inline bool decodersAvailable_ = false;
  qf_test::ScratchDir dir_;
};

TEST_P(DecoderEndToEndTest, EverySignalDecodesCleanlyAndTonesMatchTheInput) {
  ASSERT_TRUE(decodersAvailable_) << "ffmpeg and mpg123 are needed (./run-tests.sh installs them)";
  const int index = GetParam();
  const std::string kbps = std::to_string(qf_test::Layer2Kbps(index));

  // Inputs, and the captures: one MPEG stream per signal, and the tones also as 44.1 kHz WAV.
  // The captures run side by side, each a host process of its own.
  std::vector<std::future<ProcessResult>> runs;
  std::vector<std::string> labels;
  for (SignalKind kind : kSignals) {
    const std::string name = qf_test::SignalName(kind);
    const std::string input = dir_.File(name + ".wav");
    ASSERT_TRUE(qf_test::WriteBytes(
        input, qf_test::WavFileBytes(qf_test::GenerateSignal(kind, 48000, kInputPairs))));
    runs.push_back(std::async(
        std::launch::async, RunCapture,
        std::vector<std::string>{"--bitrate", kbps, "-o", dir_.File(name + ".mp2"), input}));
    labels.push_back(name + " mpeg");
    if (kind == SignalKind::kTone1k || kind == SignalKind::kTwoTones) {
      runs.push_back(std::async(
          std::launch::async, RunCapture,
          std::vector<std::string>{"--mode", "wav44", "-o", dir_.File(name + "-44k.wav"), input}));
      labels.push_back(name + " wav44");
    }
  }
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const ProcessResult r = runs[i].get();
    ASSERT_EQ(r.exitCode, 0) << labels[i] << ": " << r.err;
    ASSERT_EQ(r.err, "") << labels[i];
  }

  const std::vector<bool> padding = ExpectedPadding(index, kFrames);
  std::vector<std::int16_t> decoded[2][2];  // [tone1k, twotones][ffmpeg, mpg123], interleaved
  for (SignalKind kind : kSignals) {
    const std::string name = qf_test::SignalName(kind);
    SCOPED_TRACE(name + " at " + kbps + " kbit/s");
    const std::string path = dir_.File(name + ".mpa");
    const std::string bytes = qf_test::ReadFile(path);

    // The geometry: whole frames from the first byte to the last, each of its slot count.
    const MpaStream stream = qf_test::ParseMpaStream(bytes);
    EXPECT_EQ(stream.problem, "");
    ASSERT_EQ(stream.frames.size(), kFrames);
    std::size_t total = 0;
    for (std::size_t k = 0; k < kFrames; ++k) {
      EXPECT_EQ(stream.frames[k].padded, padding[k]) << "frame " << k;
      EXPECT_EQ(stream.frames[k].length, qf_test::Layer2FrameBytes(index, padding[k]));
      total += stream.frames[k].length;
    }
    EXPECT_EQ(bytes.size(), total);

    // The decoders: exit 0 and not a word on the error stream.
    const DecodeResult ffmpeg = qf_test::DecodeWithFfmpeg(path);
    const DecodeResult mpg123 = qf_test::DecodeWithMpg123(path);
    EXPECT_EQ(ffmpeg.exitCode, 0);
    EXPECT_EQ(ffmpeg.complaints, "");
    EXPECT_EQ(mpg123.exitCode, 0);
    EXPECT_EQ(mpg123.complaints, "");
    EXPECT_EQ(ffmpeg.pcm.size(), kFrames * 1152 * 2);
    EXPECT_EQ(mpg123.pcm.size(), kFrames * 1152 * 2);

    if (kind == SignalKind::kWhiteNoise || kind == SignalKind::kSweep) {
      // The decoded power follows the coded bandwidth: eight subbands (5.5 kHz) at 32 to
      // 96 kbit/s, 27 or 30 (18.6 or 20.7 kHz) above, of the input's 24 kHz. Measured: noise
      // -9.1 to -6.1 dB and -3.0 to -2.1 dB, sweep -1.1 to -0.9 dB and -0.3 dB.
      const bool narrow = index <= 6;
      const double in = MeanPower(qf_test::GenerateSignal(kind, 48000, kInputPairs));
      const double ratioDb = 10 * std::log10(MeanPower(ffmpeg.pcm) / in);
      if (kind == SignalKind::kWhiteNoise) {
        EXPECT_GT(ratioDb, narrow ? -10.5 : -4.0);
        EXPECT_LT(ratioDb, narrow ? -5.0 : -1.5);
      } else {
        EXPECT_GT(ratioDb, narrow ? -1.6 : -0.7);
        EXPECT_LT(ratioDb, narrow ? -0.5 : 0.0);
      }
    }
    if (kind == SignalKind::kSilence) {
      for (std::int16_t s : ffmpeg.pcm) ASSERT_EQ(s, 0);
      for (std::int16_t s : mpg123.pcm) ASSERT_EQ(s, 0);
    }
    if (kind == SignalKind::kTone1k || kind == SignalKind::kTwoTones) {
      decoded[kind == SignalKind::kTone1k ? 0 : 1][0] = ffmpeg.pcm;
      decoded[kind == SignalKind::kTone1k ? 0 : 1][1] = mpg123.pcm;
    }
  }

  // The tones against the converted input. The two-tone signal fixes the decoders' delay; the
  // 1 kHz tone, which repeats too soon to show it, is compared at the same delay.
  constexpr std::size_t kSkip = 2304;
  std::vector<std::int16_t> reference[2][2];  // [signal][channel]
  for (int t = 0; t < 2; ++t) {
    const std::string name = t == 0 ? "tone1k" : "twotones";
    qf_test::SplitChannels(WavSamples(qf_test::ReadFile(dir_.File(name + "-44k.wav"))),
                           reference[t][0], reference[t][1]);
    ASSERT_EQ(reference[t][0].size(), kFrames * 1152) << name;
  }
  std::vector<std::int16_t> channels[2][2][2];  // [signal][decoder][channel]
  for (int t = 0; t < 2; ++t) {
    for (int d = 0; d < 2; ++d) {
      qf_test::SplitChannels(decoded[t][d], channels[t][d][0], channels[t][d][1]);
    }
  }
  for (int d = 0; d < 2; ++d) {
    const char* decoder = d == 0 ? "ffmpeg" : "mpg123";
    SCOPED_TRACE(std::string(decoder) + " at " + kbps + " kbit/s");
    const std::size_t delay = FindDelay(reference[1][0], channels[1][d][0], kSkip);
    EXPECT_EQ(delay, 481u);  // 512 - 32 + 1: the analysis and the synthesis filterbank
    for (int t = 0; t < 2; ++t) {
      const double floor = t == 0 ? kSnrFloors[index].tone : kSnrFloors[index].twoTones;
      for (int c = 0; c < 2; ++c) {
        const double snr = SnrDb(reference[t][c], channels[t][d][c], delay, kSkip);
        std::printf("SNR index %2d %s %-8s %s: %.2f dB\n", index, decoder,
                    t == 0 ? "tone1k" : "twotones", c == 0 ? "L" : "R", snr);
        EXPECT_GT(snr, floor) << (t == 0 ? "tone1k" : "twotones") << (c == 0 ? " left" : " right");
      }
    }
  }
}

// The oracle itself: both decoders must speak up about a damaged stream, or their silence on
// ours proves nothing.
TEST(DecoderOracleTest, BothDecodersComplainAboutADamagedStream) {
  ASSERT_TRUE(qf_test::ProgramAvailable("ffmpeg") && qf_test::ProgramAvailable("mpg123"));
  qf_test::ScratchDir dir;
  const std::string input = dir.File("tone.wav");
  ASSERT_TRUE(qf_test::WriteBytes(
      input, qf_test::WavFileBytes(qf_test::GenerateSignal(SignalKind::kTone1k, 48000, 48000))));
  const ProcessResult r = RunCapture({"-o", dir.File("tone.mp2"), input});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string good = qf_test::ReadFile(dir.File("tone.mpa"));
  ASSERT_GT(good.size(), 20000u);

  const std::string damaged = dir.File("damaged.mpa");
  ASSERT_TRUE(
      qf_test::WriteBytes(damaged, good.substr(0, 10000) + "garbage bytes" + good.substr(10000)));
  EXPECT_NE(qf_test::DecodeWithFfmpeg(damaged).complaints, "");
  EXPECT_NE(qf_test::DecodeWithMpg123(damaged).complaints, "");

  // The trailing zero byte of the close as first described: ffmpeg notices it.
  const std::string trailing = dir.File("trailing.mpa");
  ASSERT_TRUE(qf_test::WriteBytes(trailing, good + std::string(1, '\0')));
  EXPECT_NE(qf_test::DecodeWithFfmpeg(trailing).complaints, "");

  EXPECT_EQ(qf_test::DecodeWithFfmpeg(dir.File("tone.mpa")).complaints, "");
  EXPECT_EQ(qf_test::DecodeWithMpg123(dir.File("tone.mpa")).complaints, "");
}

INSTANTIATE_TEST_SUITE_P(BitRates, DecoderEndToEndTest, ::testing::Range(1, 15),
                         [](const auto& caseInfo) {
                           return "Index" + std::to_string(caseInfo.param) + "_" +
                                  std::to_string(qf_test::Layer2Kbps(caseInfo.param)) + "kbps";
                         });

}  // namespace

}  // namespace quillfen
