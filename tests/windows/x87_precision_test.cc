// The module's results under a host thread's x87 control word. The C runtime of the Windows
// builds computes the model's log and exp with x87 instructions, so a thread at 53-bit
// precision (what CreateThread gives) or 24-bit (what graphics libraries have set) gets other
// exps than the 64-bit one the checks assume; the intake holds the unit at 64 bits while it
// encodes (platform/x87_precision.h) and hands the thread its own word back.
#include "platform/x87_precision.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "psycho/psycho_analysis.h"
#include "psycho/psycho_model_state.h"
#include "tests/support/signal_generators.h"
#include "tests/windows/quillfen_chain.h"
#include "tests/windows/wine_test_files.h"

namespace quillfen {

namespace wine_test {

namespace {

constexpr std::uint16_t kExtended = 0x037F;    // 64-bit, to nearest, every exception masked
constexpr std::uint16_t kDouble = 0x027F;      // 53-bit: a thread that CreateThread starts
constexpr std::uint16_t kSingle = 0x007F;      // 24-bit
constexpr std::uint16_t kSingleChop = 0x0C7F;  // 24-bit, rounding toward zero

// The model on its own thread, as a capture program's streaming thread runs it.
struct ModelRun {
  std::uint16_t word = 0;  // the thread's control word for the run
  bool scoped = false;     // inside an X87PrecisionScope
  const std::vector<std::int16_t>* channels[kChannels] = {};
  std::vector<double> ratios;  // every frame's ratios, channel 0 then 1
  std::uint16_t wordAfter = 0;
};

constexpr int kModelFrames = 24;

DWORD WINAPI RunModel(LPVOID argument) {
  ModelRun& run = *static_cast<ModelRun*>(argument);
  WriteX87ControlWord(run.word);
  {
    std::optional<X87PrecisionScope> scope;
    if (run.scoped) scope.emplace();
    auto model = std::make_unique<PsychoModelState>();
    std::int16_t history[kChannels][kPsyHistoryLen] = {};
    double ratios[kSubbands];
    for (int frame = 0; frame < kModelFrames; ++frame) {
      for (int c = 0; c < kChannels; ++c) {
        const std::int16_t* samples = run.channels[c]->data() + frame * kSamplesPerFrame;
        if (!PsychoAnalyze(*model, samples, history[c], c, ratios, 44100.0)) return 1;
        run.ratios.insert(run.ratios.end(), ratios, ratios + kSubbands);
      }
    }
  }
  run.wordAfter = ReadX87ControlWord();
  return 0;
}

void RunOnNewThread(ModelRun& run) {
  HANDLE thread = CreateThread(nullptr, 0, &RunModel, &run, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  ASSERT_EQ(WaitForSingleObject(thread, 60000), WAIT_OBJECT_0);
  DWORD code = 1;
  EXPECT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, 0u);
  CloseHandle(thread);
}

bool SameBits(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

class X87ModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::vector<std::int16_t> music = qf_test::GenerateSignal(
        qf_test::SignalKind::kMusicLike, 44100, std::int64_t{kModelFrames} * kSamplesPerFrame);
    qf_test::SplitChannels(music, left_, right_);
  }
  ModelRun Run(std::uint16_t word, bool scoped) {
    ModelRun run;
    run.word = word;
    run.scoped = scoped;
    run.channels[0] = &left_;
    run.channels[1] = &right_;
    RunOnNewThread(run);
    return run;
  }
  std::vector<std::int16_t> left_;
  std::vector<std::int16_t> right_;
};

TEST_F(X87ModelTest, RatiosInsideTheScopeAreThoseOfTheExtendedPrecision) {
  const ModelRun reference = Run(kExtended, false);
  ASSERT_EQ(reference.ratios.size(), std::size_t{kModelFrames} * kChannels * kSubbands);
  // Without the scope the 53-bit thread gets other ratios: this input is one where the word
  // matters, so the equality below tells something.
  EXPECT_FALSE(SameBits(Run(kDouble, false).ratios, reference.ratios));
  for (std::uint16_t word : {kExtended, kDouble, kSingle, kSingleChop}) {
    const ModelRun scoped = Run(word, true);
    EXPECT_TRUE(SameBits(scoped.ratios, reference.ratios)) << std::hex << word;
    EXPECT_EQ(scoped.wordAfter, word) << std::hex << word;
  }
}

// A capture in the platform's graph whose streaming thread runs at `word` from its second
// buffer on (the sample grabber downstream sets it after each buffer; the first, at the
// thread's own word, completes no frame). The file, and in *words the word each buffer still
// had after the filter.
std::string CaptureAt(std::uint16_t word, std::vector<std::uint16_t>* words) {
  PcmSourceConfig sent;
  sent.type = PcmMediaType(PcmWaveFormat(48000, 2, 16));
  const std::vector<std::int16_t> music =
      qf_test::GenerateSignal(qf_test::SignalKind::kMusicLike, 48000, 96000);
  sent.data.resize(music.size() * sizeof(std::int16_t));
  std::memcpy(sent.data.data(), music.data(), sent.data.size());
  sent.bufferBytes = 3840;  // 20 ms
  sent.deliverWhilePaused = true;
  QuillfenChain chain(sent);
  EXPECT_EQ(chain.Built(), S_OK);
  if (chain.Built() != S_OK) return {};
  chain.Grabbed().HoldX87ControlWord(word);
  ScratchFolder folder;
  std::vector<char> path = folder.PathBuffer("take.mp2");
  EXPECT_EQ(chain.StartCapture(path), S_OK);
  EXPECT_EQ(chain.Graph().Run(), S_OK);
  EXPECT_EQ(chain.WaitUntilStreamed(), S_OK) << chain.Progress();
  EXPECT_EQ(chain.Graph().Stop(), S_OK);
  EXPECT_EQ(chain.StopCapture(), S_OK);
  for (const GrabbedBuffer& buffer : chain.Grabbed().Buffers()) {
    words->push_back(buffer.x87ControlWord);
  }
  return ReadWholeFile(folder.Path() + "take.mpa");
}

struct WordCase {
  const char* name;
  std::uint16_t word;
};
void PrintTo(const WordCase& c, std::ostream* os) { *os << c.name; }

class X87CaptureTest : public ::testing::TestWithParam<WordCase> {};

TEST_P(X87CaptureTest, TheStreamIsTheExtendedPrecisionsAndTheThreadKeepsItsWord) {
  std::vector<std::uint16_t> referenceWords;
  const std::string reference = CaptureAt(kExtended, &referenceWords);
  ASSERT_GT(reference.size(), 10000u);
  std::vector<std::uint16_t> words;
  const std::string stream = CaptureAt(GetParam().word, &words);
  EXPECT_TRUE(stream == reference) << stream.size() << " bytes against " << reference.size();
  ASSERT_EQ(words.size(), 100u);
  for (std::size_t i = 1; i < words.size(); ++i) {
    ASSERT_EQ(words[i], GetParam().word) << "buffer " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Words, X87CaptureTest,
                         ::testing::Values(WordCase{"Double", kDouble}, WordCase{"Single", kSingle},
                                           WordCase{"SingleChop", kSingleChop}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace

}  // namespace wine_test

}  // namespace quillfen
