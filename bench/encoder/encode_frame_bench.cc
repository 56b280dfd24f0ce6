// Speed of the Layer II encoder at 224 kbit/s on a music-like signal: one frame, a whole
// minute, and the stages of a frame on their own (filterbank, model, scale factors with the
// allocation, coding), so that the split of a frame's time can be read off.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/encoder/music_signal.h"
#include "encoder/internal/bit_allocation.h"
#include "encoder/internal/frame_header.h"
#include "encoder/internal/quantizer.h"
#include "encoder/internal/scale_factors.h"
#include "encoder/internal/subband_filter.h"
#include "encoder/internal/subband_filter_kernels.h"
#include "encoder/mpa_encoder.h"
#include "psycho/psycho_analysis.h"

namespace quillfen {

namespace {

constexpr int kSignalFrames = 256;
constexpr std::int32_t kBitrateIndex224 = 11;
constexpr double kSecondsPerFrame = kSamplesPerFrame / 44100.0;

const std::vector<std::int16_t>& Signal() {
  static const std::vector<std::int16_t> signal = MusicLikeFrames(kSignalFrames);
  return signal;
}

// Where the encoder's frames go: nowhere; the capture's own benchmark times the file.
struct DiscardedFrames final : MpaFrameOutput {
  void TakeFrameBytes(const std::uint8_t* bytes, std::size_t count) override {
    benchmark::DoNotOptimize(bytes);
    benchmark::DoNotOptimize(count);
  }
};

void BM_EncodeFrame(benchmark::State& state) {
  DiagnosticLog log;
  MpaEncoder encoder(log);
  DiscardedFrames output;
  if (encoder.OpenEncoder(kBitrateIndex224, output) != 0) {
    state.SkipWithError("cannot open the stream");
    return;
  }
  Signal();  // made before the clock runs
  int n = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(encoder.EncodeFrame(FrameAt(Signal(), n)));
    n = (n + 1) % kSignalFrames;
  }
  encoder.CloseEncoder();
  state.counters["x_realtime"] = benchmark::Counter(
      kSecondsPerFrame * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EncodeFrame);

// One minute of audio (2297 frames), from the open to the close, as one capture does it.
void BM_CaptureOneMinute(benchmark::State& state) {
  constexpr int kFrames = 2297;
  DiagnosticLog log;
  MpaEncoder encoder(log);
  DiscardedFrames output;
  Signal();
  for (auto _ : state) {
    if (encoder.OpenEncoder(kBitrateIndex224, output) != 0) {
      state.SkipWithError("cannot open the stream");
      return;
    }
    for (int f = 0; f < kFrames; ++f) encoder.EncodeFrame(FrameAt(Signal(), f % kSignalFrames));
    encoder.CloseEncoder();
  }
  state.counters["x_realtime"] =
      benchmark::Counter(kFrames * kSecondsPerFrame * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CaptureOneMinute)->Unit(benchmark::kMillisecond);

// The stages of one frame, each on the data the stage before it produced.
struct Stages {
  AnalysisFifo fifo;
  SubbandSamples sb;
  PsychoModelState psycho;
  std::int16_t psySamples[kChannels][kPsyHistoryLen] = {};
  MaskRatioArray maskRatio = {};
  ScaleIndexArray scaleIndex = {};
  ScaleSelectArray scaleSelect = {};
  AllocationArray allocation = {};
  SampleCodeArray codes = {};
  FrameHeaderInfo header;
  FrameConfig config;
  BitstreamWriter writer;
  std::int32_t availableBits = 0;

  Stages() {
    Signal();
    header.version = 1;
    header.layer = 2;
    header.bitrateIndex = kBitrateIndex224;
    header.originalCopy = 1;
    config.header = &header;
    config.channelCount = 2;
    config.subbandLimit = ChooseAllocationTable(config);
    config.jointStereoBound = config.subbandLimit;
    InitBitBuffer(writer, kBitBufferSize);
  }
  ~Stages() {
    ReleaseBitBuffer(writer);
    ReleaseNamedBuffer(config.allocationTable);
  }

  void Filter(const StereoFrame& frame) {
    const std::int16_t* position[kChannels] = {frame[0], frame[1]};
    for (int r = 0; r < kParts * kSamplesPerPart; ++r) {
      for (int ch = 0; ch < kChannels; ++ch) {
        // The encoder's path: window and product in one.
        WindowAndFilterSubband(fifo, position[ch], sb[ch][r / kSamplesPerPart][r % kSamplesPerPart],
                               ch);
      }
    }
  }
  // False when the model refuses the frame.
  bool Model(const StereoFrame& frame) {
    double ratios[kSubbands];
    for (int ch = 0; ch < kChannels; ++ch) {
      if (!PsychoAnalyze(psycho, frame[ch], psySamples[ch], ch, ratios, 44100.0)) return false;
      std::memcpy(maskRatio[ch], ratios, sizeof ratios);
    }
    return true;
  }
  void Allocate() {
    ComputeScaleFactors(sb, scaleIndex, config.channelCount, config.subbandLimit);
    SelectScaleFactorTransmission(scaleIndex, scaleSelect, config);
    availableBits = 731 * 8;
    AllocateBits(maskRatio, scaleSelect, allocation, availableBits, config);
  }
};

void BM_StageFilterbank(benchmark::State& state) {
  auto stages = std::make_unique<Stages>();
  int n = 0;
  for (auto _ : state) {
    stages->Filter(FrameAt(Signal(), n));
    benchmark::DoNotOptimize(stages->sb);
    n = (n + 1) % kSignalFrames;
  }
}
BENCHMARK(BM_StageFilterbank);

void BM_StageModel(benchmark::State& state) {
  auto stages = std::make_unique<Stages>();
  int n = 0;
  for (auto _ : state) {
    if (!stages->Model(FrameAt(Signal(), n))) {
      state.SkipWithError("the model refused a frame");
      break;
    }
    benchmark::DoNotOptimize(stages->maskRatio);
    n = (n + 1) % kSignalFrames;
  }
}
BENCHMARK(BM_StageModel);

// What the allocation and the coding of one frame start from, prepared ahead for a run of
// consecutive frames, so that these two stages see changing data (one frame over and over
// would let the branch predictor learn it).
struct PreparedFrame {
  SubbandSamples sb;
  MaskRatioArray maskRatio;
  ScaleIndexArray scaleIndex;
  ScaleSelectArray scaleSelect;
  AllocationArray allocation;
  std::int32_t availableBits;
};
constexpr int kPreparedFrames = 32;

std::vector<PreparedFrame>& Prepared() {
  static std::vector<PreparedFrame> frames = [] {
    std::vector<PreparedFrame> out(kPreparedFrames);
    auto stages = std::make_unique<Stages>();
    for (int n = 0; n < kPreparedFrames; ++n) {
      stages->Filter(FrameAt(Signal(), n));
      if (!stages->Model(FrameAt(Signal(), n))) {
        std::fprintf(stderr, "the model refused a frame\n");
        std::abort();
      }
      stages->Allocate();
      PreparedFrame& p = out[static_cast<std::size_t>(n)];
      std::memcpy(p.sb, stages->sb, sizeof p.sb);
      std::memcpy(p.maskRatio, stages->maskRatio, sizeof p.maskRatio);
      std::memcpy(p.scaleIndex, stages->scaleIndex, sizeof p.scaleIndex);
      std::memcpy(p.scaleSelect, stages->scaleSelect, sizeof p.scaleSelect);
      std::memcpy(p.allocation, stages->allocation, sizeof p.allocation);
      p.availableBits = stages->availableBits;
    }
    return out;
  }();
  return frames;
}

// Scale factors, their selection and the bit allocation.
void BM_StageAllocation(benchmark::State& state) {
  auto stages = std::make_unique<Stages>();
  std::vector<PreparedFrame>& frames = Prepared();
  int n = 0;
  for (auto _ : state) {
    PreparedFrame& p = frames[static_cast<std::size_t>(n)];
    ComputeScaleFactors(p.sb, stages->scaleIndex, 2, stages->config.subbandLimit);
    SelectScaleFactorTransmission(stages->scaleIndex, stages->scaleSelect, stages->config);
    std::int32_t availableBits = 731 * 8;
    AllocateBits(p.maskRatio, stages->scaleSelect, stages->allocation, availableBits,
                 stages->config);
    benchmark::DoNotOptimize(stages->allocation);
    n = (n + 1) % kPreparedFrames;
  }
}
BENCHMARK(BM_StageAllocation);

// Header, allocation fields, scale factors, quantization, sample codes and stuffing.
void BM_StageCoding(benchmark::State& state) {
  auto stages = std::make_unique<Stages>();
  std::vector<PreparedFrame>& frames = Prepared();
  int n = 0;
  for (auto _ : state) {
    const PreparedFrame& p = frames[static_cast<std::size_t>(n)];
    // The writer's buffer wraps by itself; with no output its flushes cost only the copy.
    BitstreamWriter& writer = stages->writer;
    WriteFrameHeader(stages->config, writer);
    WriteAllocation(p.allocation, stages->config, writer);
    WriteScaleFactors(p.allocation, p.scaleSelect, p.scaleIndex, stages->config, writer);
    benchmark::DoNotOptimize(
        QuantizeSubbands(p.scaleIndex, p.sb, p.allocation, stages->codes, stages->config));
    WriteSamples(stages->codes, p.allocation, stages->config, writer);
    for (std::int32_t b = 0; b < p.availableBits; ++b) WriteBit(writer, 0);
    benchmark::DoNotOptimize(stages->codes);
    n = (n + 1) % kPreparedFrames;
  }
}
BENCHMARK(BM_StageCoding);

// The builds of the filterbank's inner loops that run at this process's kernel level, the one
// the encoder picks last.
std::int64_t RunnableFilterBuilds() {
  std::int64_t count = 0;
  for (const FilterKernels& build : FilterKernelBuilds())
    count += build.level <= ActiveKernelLevel();
  return count;
}

// One frame's filterbank (72 blocks) with each build of the inner loops that runs here.
void BM_FilterKernels(benchmark::State& state) {
  const FilterKernels& kernels = FilterKernelBuilds()[static_cast<std::size_t>(state.range(0))];
  state.SetLabel(kernels.name);
  const auto& m = AnalysisFilterMatrix();
  double byColumn[kFilterColumns][kSubbands];
  for (int i = 0; i < kSubbands; ++i) {
    for (int k = 0; k < kFilterColumns; ++k) byColumn[k][i] = m[i][k];
  }
  AnalysisFifo fifo;
  for (int i = 0; i < kAnalysisWindowLength; ++i) fifo.x[0][i] = (i % 97) * 1e-3 - 0.05;
  double z[kAnalysisWindowLength];
  double s[kSubbands];
  for (auto _ : state) {
    for (int block = 0; block < 2 * kParts * kSamplesPerPart; ++block) {
      const std::int32_t offset = (block * kSamplesPerBlock) & (kAnalysisWindowLength - 1);
      if (state.range(1) != 0) {
        kernels.windowProduct(fifo.x[0], offset, AnalysisWindow(), byColumn, s);
      } else {
        kernels.window(fifo.x[0], offset, AnalysisWindow(), z);
        kernels.product(z, byColumn, s);
      }
      benchmark::DoNotOptimize(s);
    }
  }
}
// Second argument 1: the window and the product in one (the encoder's path).
BENCHMARK(BM_FilterKernels)
    ->ArgsProduct({benchmark::CreateDenseRange(0, RunnableFilterBuilds() - 1, 1), {0, 1}});

}  // namespace

}  // namespace quillfen

BENCHMARK_MAIN();
