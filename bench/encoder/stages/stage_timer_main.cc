// The stage timer: where one build's time goes, stage by stage, without Google Benchmark, so
// that the same program runs in every build (native x86-64, native i686, Windows under Wine)
// and their figures compare directly.
//
//   stage_timer encode INPUT.wav [--passes N] [--stream OUT.mpa] [--args FILE] [--x87 53|64]
//                     [--kbps K]
//   stage_timer math ARGS [--reps N] [--results FILE] [--x87 53|64]
//
// encode: converts INPUT (48 kHz 16-bit stereo PCM WAV) to 44.1 kHz frames with the capture's
// converter, then N times (5 by default) encodes them at K kbit/s (224 by default) twice, in turn:
// through MpaEncoder (the whole encoder, what a capture runs) and through TimedEncoder (the same
// stages, timed one by one). Prints the median of each stage in microseconds per frame, the
// model's calls of log and exp per frame, and checks that both streams are the same bytes
// (OUT.mpa, default stage_timer.mpa, and OUT.mpa.stages; kept). --args writes the model's log
// and exp arguments of the first pass to FILE. --x87 sets the x87 precision of the encoding
// thread first, as a host's thread may have it (x87_control.h).
//
// math: times log and exp on the arguments of ARGS (see crt_math_timer.h).
//
// Times come from the time-stamp counter, converted with its rate against the steady clock:
// wall time of the thread, so run it on a quiet processor (taskset) and compare medians.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bench/encoder/stages/argument_file.h"
#include "bench/encoder/stages/crt_math_timer.h"
#include "bench/encoder/stages/cycle_clock.h"
#include "bench/encoder/stages/timed_encoder.h"
#include "bench/encoder/stages/x87_control.h"
#include "capture/resampler.h"
#include "common/kernel_level.h"
#include "encoder/mpa_encoder.h"
#include "platform/platform.h"

namespace quillfen {

namespace {

// Layer II bit rates in kbit/s by index, 1 to 14.
constexpr int kKbpsByIndex[15] = {0,   32,  48,  56,  64,  80,  96, 112,
                                  128, 160, 192, 224, 256, 320, 384};

std::int32_t BitrateIndex(int kbps) {
  for (std::int32_t i = 1; i < 15; ++i) {
    if (kKbpsByIndex[i] == kbps) return i;
  }
  return 0;
}

// The encoder's frames into a file, as the capture's file takes them: one buffered fwrite each.
class FileOutput final : public MpaFrameOutput {
 public:
  explicit FileOutput(std::FILE* file) : file_(file) {}
  void TakeFrameBytes(const std::uint8_t* bytes, std::size_t count) override {
    std::fwrite(bytes, 1, count, file_);
  }

 private:
  std::FILE* file_;
};

// The converter's output, frame after frame.
class FrameCollector final : public FrameSink {
 public:
  void TakeFrame(const std::int16_t (&frame)[2][kSamplesPerFrame]) override {
    frames.emplace_back();
    std::memcpy(frames.back().samples, frame, sizeof frame);
  }
  struct Frame {
    std::int16_t samples[2][kSamplesPerFrame];
  };
  std::vector<Frame> frames;
};

// The data chunk of a canonical PCM WAV file; empty on failure.
std::vector<std::uint8_t> ReadPcm(const char* path) {
  std::vector<std::uint8_t> bytes;
  std::FILE* f = std::fopen(path, "rb");
  if (f == nullptr) {
    std::perror(path);
    return bytes;
  }
  std::uint8_t chunk[65536];
  std::size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0)
    bytes.insert(bytes.end(), chunk, chunk + got);
  std::fclose(f);
  // RIFF, WAVE, then chunks of id and little-endian size: keep what "data" holds.
  std::size_t at = 12;
  while (at + 8 <= bytes.size()) {
    const std::uint32_t size = bytes[at + 4] | bytes[at + 5] << 8 | bytes[at + 6] << 16 |
                               static_cast<std::uint32_t>(bytes[at + 7]) << 24;
    if (std::memcmp(&bytes[at], "data", 4) == 0) {
      const std::size_t end = std::min(bytes.size(), at + 8 + std::size_t{size});
      return std::vector<std::uint8_t>(bytes.begin() + static_cast<long>(at) + 8,
                                       bytes.begin() + static_cast<long>(end));
    }
    at += 8 + size + (size & 1);
  }
  std::fprintf(stderr, "%s: no data chunk\n", path);
  return {};
}

bool SameFile(const std::string& a, const std::string& b) {
  std::FILE* fa = std::fopen(a.c_str(), "rb");
  std::FILE* fb = std::fopen(b.c_str(), "rb");
  bool same = fa != nullptr && fb != nullptr;
  while (same) {
    const int ca = std::fgetc(fa);
    const int cb = std::fgetc(fb);
    if (ca != cb) same = false;
    if (ca == EOF) break;
  }
  if (fa != nullptr) std::fclose(fa);
  if (fb != nullptr) std::fclose(fb);
  return same;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

DWORD WINAPI ReadControlWord(LPVOID word) {
  *static_cast<std::uint16_t*>(word) = X87ControlWord();
  return 0;
}

void PrintBuild() {
  std::printf("build: %d-bit, %s, %s\n", static_cast<int>(8 * sizeof(void*)),
              QUILLFEN_STAGE_TIMER_SYSTEM, __VERSION__);
  // A build without the vector kernels runs its SSE2 ones whatever the level says.
  std::printf("kernel level: %s (QUILLFEN_KERNELS caps it); vector kernels built: %s\n",
              KernelLevelName(ActiveKernelLevel()),
              QUILLFEN_STAGE_TIMER_VECTOR_KERNELS ? "yes" : "no, SSE2 only");
  std::uint16_t threadWord = 0;
  std::thread([&threadWord] { threadWord = X87ControlWord(); }).join();
  std::printf("x87 control word: encoding thread 0x%04X, a new std::thread 0x%04X",
              X87ControlWord(), threadWord);
  // A thread of the system's own making (on Windows), as a capture program's streaming thread is.
  std::uint16_t systemWord = 0;
  HANDLE thread = CreateThread(nullptr, 0, &ReadControlWord, &systemWord, 0, nullptr);
  if (thread != nullptr) {
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    std::printf(", a new CreateThread thread 0x%04X", systemWord);
  }
  std::printf("\n");
}

int RunEncode(const char* input, int passes, const std::string& stream, const std::string& args,
              int x87Bits, std::int32_t bitrateIndex) {
  const std::vector<std::uint8_t> pcm = ReadPcm(input);
  if (pcm.size() < 4) return 1;
  if (x87Bits != 0) SetX87Precision(x87Bits);
  const auto pairs = static_cast<std::int32_t>(pcm.size() / 4);
  PrintBuild();

  std::vector<double> convertUs;
  FrameCollector collected;
  for (int p = 0; p < passes; ++p) {
    FrameCollector sink;
    sink.frames.reserve(static_cast<std::size_t>(pairs) / 1000);
    ResamplerState resampler;
    ResetResampler(resampler);
    FrameAssembly assembly;
    const CycleRate rate;
    const std::uint64_t t0 = CycleCount();
    ConvertPairs(resampler, pcm.data(), pairs, assembly, sink);
    const double ticks = static_cast<double>(CycleCount() - t0);
    convertUs.push_back(ticks / rate.Rate() / 1000.0 / static_cast<double>(sink.frames.size()));
    if (p == 0) collected = std::move(sink);
  }
  const std::vector<FrameCollector::Frame>& frames = collected.frames;
  const double frameCount = static_cast<double>(frames.size());
  std::printf("input: %d pairs, %zu frames\n", pairs, frames.size());

  std::vector<double> wholeUs;
  std::vector<double> stageUs[kStageCount];
  ArgumentLog arguments;
  MathCalls calls;
  const std::string stagesStream = stream + ".stages";
  for (int p = 0; p < passes; ++p) {
    {
      std::FILE* out = std::fopen(stream.c_str(), "wb");
      if (out == nullptr) {
        std::perror(stream.c_str());
        return 1;
      }
      FileOutput output(out);
      DiagnosticLog log;
      MpaEncoder encoder(log);
      if (encoder.OpenEncoder(bitrateIndex, output) != 0) {
        std::fprintf(stderr, "cannot open the encoder\n");
        std::fclose(out);
        return 1;
      }
      const CycleRate rate;
      const std::uint64_t t0 = CycleCount();
      for (const auto& f : frames) encoder.EncodeFrame(f.samples);
      const double ticks = static_cast<double>(CycleCount() - t0);
      wholeUs.push_back(ticks / rate.Rate() / 1000.0 / frameCount);
      encoder.CloseEncoder();
      if (std::fclose(out) != 0) {
        std::perror(stream.c_str());
        return 1;
      }
    }
    std::FILE* file = std::fopen(stagesStream.c_str(), "wb");
    if (file == nullptr) {
      std::perror(stagesStream.c_str());
      return 1;
    }
    TimedEncoder timed(file, bitrateIndex, p == 0 && !args.empty() ? &arguments : nullptr);
    if (!timed.Ready()) {
      std::fprintf(stderr, "the timed encoder could not be set up\n");
      return 1;
    }
    StageTicks ticks;
    const CycleRate rate;
    for (const auto& f : frames) timed.Encode(f.samples, ticks);
    const double perNs = rate.Rate();
    if (!timed.Finish()) {
      std::fprintf(stderr, "cannot write %s\n", stagesStream.c_str());
      return 1;
    }
    calls = timed.Calls();
    for (int s = 0; s < kStageCount; ++s) {
      stageUs[s].push_back(static_cast<double>(ticks.ticks[s]) / perNs / 1000.0 / frameCount);
    }
  }
  if (!SameFile(stream, stagesStream)) {
    std::fprintf(stderr, "FAILED: the timed stages did not write the encoder's stream\n");
    return 1;
  }

  std::printf("median of %d passes, microseconds per frame (%.1f us of audio):\n", passes,
              1e6 * kSamplesPerFrame / 44100.0);
  std::printf("  %-36s %9.3f\n", "converter 48 -> 44.1 kHz", Median(convertUs));
  double model = 0.0;
  double sum = 0.0;
  for (int s = 0; s < kStageCount; ++s) {
    const double us = Median(stageUs[s]);
    sum += us;
    if (IsModelStage(static_cast<Stage>(s))) model += us;
    std::printf("  %-36s %9.3f\n", StageName(static_cast<Stage>(s)), us);
  }
  std::printf("  %-36s %9.3f\n", "(model, the stages above)", model);
  std::printf("  %-36s %9.3f\n", "(sum of the stages)", sum);
  std::printf("  %-36s %9.3f\n", "whole encoder (MpaEncoder)", Median(wholeUs));
  std::printf("model's calls per frame: log %.1f, exp %.1f\n",
              static_cast<double>(calls.log) / frameCount,
              static_cast<double>(calls.exp) / frameCount);
  std::printf("stream: %s (the timed stages wrote the same bytes)\n", stream.c_str());
  if (!args.empty()) {
    if (!WriteArgumentFile(args, arguments)) return 1;
    std::printf("arguments: %zu log(cb), %zu exp, %zu log(ratio) into %s\n",
                arguments.unpredictability.size(), arguments.masking.size(), arguments.ratio.size(),
                args.c_str());
  }
  return 0;
}

int Usage(const char* self) {
  std::fprintf(
      stderr,
      "usage: %s encode INPUT.wav [--passes N] [--stream OUT.mpa] [--args FILE] [--x87 53|64]\n"
      "       [--kbps K]\n"
      "       %s math ARGS [--reps N] [--results FILE] [--x87 53|64]\n",
      self, self);
  return 2;
}

}  // namespace

}  // namespace quillfen

int main(int argc, char** argv) {
  using quillfen::Usage;
  if (argc < 3) return Usage(argv[0]);
  const std::string mode = argv[1];
  int count = 5;
  int x87 = 0;
  int kbps = 224;
  std::string stream = "stage_timer.mpa";
  std::string extra;
  for (int i = 3; i < argc; ++i) {
    const std::string option = argv[i];
    if (i + 1 >= argc) return Usage(argv[0]);
    const char* value = argv[++i];
    if (option == "--passes" || option == "--reps") {
      count = std::atoi(value);
    } else if (option == "--stream") {
      stream = value;
    } else if (option == "--args" || option == "--results") {
      extra = value;
    } else if (option == "--kbps") {
      kbps = std::atoi(value);
    } else if (option == "--x87") {
      x87 = std::atoi(value);
    } else {
      return Usage(argv[0]);
    }
  }
  if (count < 1 || quillfen::BitrateIndex(kbps) == 0) return Usage(argv[0]);
  if (mode == "encode") {
    return quillfen::RunEncode(argv[2], count, stream, extra, x87, quillfen::BitrateIndex(kbps));
  }
  if (mode == "math") return quillfen::RunMathMode(argv[2], extra, count, x87);
  return Usage(argv[0]);
}
