// The captures of quillfen-capture do not depend on how the filter was built or which kernels
// it ran: at every kernel level this machine has (QUILLFEN_KERNELS, common/kernel_level.h),
// every MPEG stream and 44.1 kHz WAV file is byte for byte the baseline level's; and the host
// of another build (QUILLFEN_REFERENCE_HOST; the test command gives the release build's host to
// the debug build's run) writes those bytes as well.
#include <gtest/gtest.h>

#include <cstdlib>
#include <future>
#include <string>
#include <vector>

#include "common/kernel_level.h"
#include "tests/support/decoder_runner.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/signal_generators.h"
#include "tests/support/test_files.h"
#include "tests/support/wav_bytes.h"

namespace quillfen {

namespace {

using qf_test::ProcessResult;
using qf_test::SignalKind;

struct CaptureCase {
  const char* name;
  const char* input;      // a file written by SetUpTestSuite, or "" for the built-in programme
  const char* extension;  // of the file the mode writes
  std::vector<std::string> options;
};

// Every stage's kernels: the filterbank, the model and the quantizer at the rates with the
// most and the fewest coded subbands, loud noise for every allocation, the converter in the
// default buffers and in short ones that end inside its groups of eight.
const std::vector<CaptureCase>& Cases() {
  static const std::vector<CaptureCase> cases = {
      {"programme-mpeg-224", "", ".mpa", {"--mode", "mpeg"}},
      {"music-mpeg-384", "music.wav", ".mpa", {"--mode", "mpeg", "--bitrate", "384"}},
      {"music-mpeg-32", "music.wav", ".mpa", {"--mode", "mpeg", "--bitrate", "32"}},
      {"noise-mpeg-192", "noise.wav", ".mpa", {"--mode", "mpeg", "--bitrate", "192"}},
      {"music-wav44", "music.wav", ".wav", {"--mode", "wav44"}},
      {"music-wav44-3ms", "music.wav", ".wav", {"--mode", "wav44", "--buffer-ms", "3"}},
  };
  return cases;
}

class SameStreams : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new qf_test::ScratchDir;
    inputsWritten_ = qf_test::WriteBytes(dir_->File("music.wav"),
                                         qf_test::WavFileBytes(qf_test::GenerateSignal(
                                             SignalKind::kMusicLike, 48000, 8 * 48000))) &&
                     qf_test::WriteBytes(dir_->File("noise.wav"),
                                         qf_test::WavFileBytes(qf_test::GenerateSignal(
                                             SignalKind::kWhiteNoise, 48000, 3 * 48000)));
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }

  // Runs `host` (with QUILLFEN_KERNELS=`kernels` when that is not empty) on every case, all at
  // once, and returns the file each wrote ("" where there is none); the host must succeed
  // quietly, or say exactly `expectedErrors`.
  static std::vector<std::string> CaptureAll(const std::string& host, const std::string& kernels,
                                             const std::string& tag,
                                             const std::string& expectedErrors = "") {
    std::vector<std::future<ProcessResult>> runs;
    std::vector<std::string> outputs;
    for (const CaptureCase& c : Cases()) {
      std::vector<std::string> args = {"env"};
      if (!kernels.empty()) args.push_back("QUILLFEN_KERNELS=" + kernels);
      args.insert(args.end(), {host, "-q"});
      args.insert(args.end(), c.options.begin(), c.options.end());
      outputs.push_back(dir_->File(tag + "-" + c.name + c.extension));
      args.insert(args.end(), {"-o", outputs.back()});
      if (*c.input != '\0') args.push_back(dir_->File(c.input));
      runs.push_back(std::async(std::launch::async, qf_test::RunProcess, args, std::string()));
    }
    std::vector<std::string> files;
    for (std::size_t i = 0; i < runs.size(); ++i) {
      const ProcessResult r = runs[i].get();
      const std::string label = tag + " " + Cases()[i].name;
      EXPECT_TRUE(r.started) << label;
      EXPECT_EQ(r.exitCode, 0) << label << ": " << r.err;
      EXPECT_EQ(r.err, expectedErrors) << label;
      EXPECT_EQ(r.out, outputs[i] + "\n") << label;
      files.push_back(qf_test::ReadFile(outputs[i]));
    }
    return files;
  }

  // Each file equal to the baseline's, or where they part.
  static void ExpectSameBytes(const std::vector<std::string>& files,
                              const std::vector<std::string>& baseline, const std::string& tag) {
    ASSERT_EQ(files.size(), baseline.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
      const std::string label = tag + " " + Cases()[i].name;
      ASSERT_FALSE(baseline[i].empty()) << label << ": the baseline wrote nothing";
      if (files[i] == baseline[i]) continue;
      std::size_t at = 0;
      while (at < files[i].size() && at < baseline[i].size() && files[i][at] == baseline[i][at]) {
        ++at;
      }
      ADD_FAILURE() << label << ": " << files[i].size() << " bytes against the baseline's "
                    << baseline[i].size() << ", first difference at byte " << at;
    }
  }

  static std::vector<std::string> Baseline() {
    static const std::vector<std::string> baseline =
        CaptureAll(QF_CAPTURE_BINARY, KernelLevelName(KernelLevel::kSse2), "sse2");
    return baseline;
  }

  static inline qf_test::ScratchDir* dir_ = nullptr;
  static inline bool inputsWritten_ = false;
};

TEST_F(SameStreams, AtEveryKernelLevelOfThisMachine) {
  ASSERT_TRUE(inputsWritten_);
  const std::vector<std::string> baseline = Baseline();
  for (KernelLevel level : kKernelLevels) {
    if (level == KernelLevel::kSse2 || level > ActiveKernelLevel()) continue;
    const std::string name = KernelLevelName(level);
    ExpectSameBytes(CaptureAll(QF_CAPTURE_BINARY, name, name), baseline, name);
  }
}

// An unknown level is named once, on the host's error stream, and changes nothing else.
TEST_F(SameStreams, WithAnUnknownKernelLevel) {
  ASSERT_TRUE(inputsWritten_);
  const std::string message =
      ChooseKernelLevel(HighestKernelLevel(ReadProcessorFeatures()), "fastest").message;
  ASSERT_NE(message, "");
  ExpectSameBytes(CaptureAll(QF_CAPTURE_BINARY, "fastest", "unknown", message), Baseline(),
                  "unknown");
}

TEST_F(SameStreams, AsTheReferenceHost) {
  const char* reference = std::getenv("QUILLFEN_REFERENCE_HOST");
  if (reference == nullptr || *reference == '\0') {
    GTEST_SKIP() << "QUILLFEN_REFERENCE_HOST names no other build's quillfen-capture";
  }
  ASSERT_TRUE(inputsWritten_);
  ASSERT_TRUE(qf_test::FileExists(reference)) << "QUILLFEN_REFERENCE_HOST=" << reference;
  ExpectSameBytes(CaptureAll(reference, "", "reference"), Baseline(), "reference");
}

}  // namespace

}  // namespace quillfen
