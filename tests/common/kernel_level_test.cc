// The kernel level: the processor's features to a level, the QUILLFEN_KERNELS cap, the pick of a
// stage's build.
#include "common/kernel_level.h"

#include <gtest/gtest.h>

#include <array>
#include <span>
#include <string>

namespace quillfen {

namespace {

struct FeaturesCase {
  const char* name;
  ProcessorFeatures features;
  KernelLevel level;
};

// A level needs every feature of the levels below it: a processor (or a system) that reports a
// wider feature without a narrower one stays at the narrower level.
const FeaturesCase kFeatureCases[] = {
    {"nothing", {}, KernelLevel::kSse2},
    {"avx", {.avx = true}, KernelLevel::kAvx},
    {"avx2", {.avx = true, .avx2 = true}, KernelLevel::kAvx2},
    {"avx2 without avx", {.avx2 = true}, KernelLevel::kSse2},
    {"avx512 f and vl",
     {.avx = true, .avx2 = true, .avx512f = true, .avx512vl = true},
     KernelLevel::kAvx512},
    {"avx512 f without vl", {.avx = true, .avx2 = true, .avx512f = true}, KernelLevel::kAvx2},
    {"avx512 without avx2", {.avx = true, .avx512f = true, .avx512vl = true}, KernelLevel::kAvx},
};

TEST(KernelLevel, EachLevelNeedsItsFeaturesAndThoseBelow) {
  for (const FeaturesCase& c : kFeatureCases) {
    EXPECT_EQ(HighestKernelLevel(c.features), c.level) << c.name;
  }
}

TEST(KernelLevel, NamesParseBackAndNothingElseDoes) {
  for (KernelLevel level : kKernelLevels) {
    EXPECT_EQ(ParseKernelLevel(KernelLevelName(level)), level) << KernelLevelName(level);
  }
  for (const char* text : {"", "AVX", "avx512f", "sse", "avx 2", " avx", "avx\n", "baseline"}) {
    EXPECT_FALSE(ParseKernelLevel(text).has_value()) << "[" << text << "]";
  }
}

struct RequestCase {
  KernelLevel processor;
  const char* request;  // the value of QUILLFEN_KERNELS; null: not set
  KernelLevel level;
  bool message;
};

const RequestCase kRequestCases[] = {
    {KernelLevel::kAvx512, nullptr, KernelLevel::kAvx512, false},
    {KernelLevel::kAvx512, "", KernelLevel::kAvx512, false},
    {KernelLevel::kAvx512, "sse2", KernelLevel::kSse2, false},
    {KernelLevel::kAvx512, "avx", KernelLevel::kAvx, false},
    {KernelLevel::kAvx512, "avx2", KernelLevel::kAvx2, false},
    {KernelLevel::kAvx512, "avx512", KernelLevel::kAvx512, false},
    // A cap above the processor never raises the level.
    {KernelLevel::kAvx, "avx512", KernelLevel::kAvx, false},
    {KernelLevel::kSse2, "avx2", KernelLevel::kSse2, false},
    // An unknown value leaves the processor's level, and says so.
    {KernelLevel::kAvx2, "AVX", KernelLevel::kAvx2, true},
    {KernelLevel::kAvx512, "fastest", KernelLevel::kAvx512, true},
    {KernelLevel::kSse2, "avx512,avx", KernelLevel::kSse2, true},
};

TEST(KernelLevel, TheRequestCapsTheProcessorsLevel) {
  for (const RequestCase& c : kRequestCases) {
    const std::string label = std::string(c.request != nullptr ? c.request : "(not set)") + " on " +
                              KernelLevelName(c.processor);
    const KernelLevelChoice choice = ChooseKernelLevel(c.processor, c.request);
    EXPECT_EQ(choice.level, c.level) << label;
    EXPECT_EQ(!choice.message.empty(), c.message) << label << ": " << choice.message;
  }
}

TEST(KernelLevel, AnUnknownRequestIsNamedWithTheLevelsAndTheFallBack) {
  EXPECT_EQ(ChooseKernelLevel(KernelLevel::kAvx2, "fastest").message,
            "QUILLFEN_KERNELS=\"fastest\" is not one of sse2, avx, avx2, avx512: the level stays "
            "at avx2, the highest this processor has\n");
  // A control character in the value does not reach the terminal as one.
  EXPECT_EQ(ChooseKernelLevel(KernelLevel::kSse2, "a\x1b[2Jb\n").message,
            "QUILLFEN_KERNELS=\"a?[2Jb?\" is not one of sse2, avx, avx2, avx512: the level stays "
            "at sse2, the highest this processor has\n");
}

TEST(KernelLevel, ThisProcessRunsAtMostWhatItsProcessorHas) {
  EXPECT_LE(ActiveKernelLevel(), HighestKernelLevel(ReadProcessorFeatures()));
  EXPECT_EQ(ActiveKernelLevel(), ActiveKernelLevel());
}

struct Build {
  const char* name;
  KernelLevel level;
};

// Two builds at the baseline (the later one is picked there), none for avx2.
constexpr std::array<Build, 4> kBuilds = {{{"portable", KernelLevel::kSse2},
                                           {"sse2", KernelLevel::kSse2},
                                           {"avx", KernelLevel::kAvx},
                                           {"avx512", KernelLevel::kAvx512}}};

TEST(KernelLevel, APickIsTheLastBuildAtOrBelowTheLevel) {
  const std::span<const Build> builds(kBuilds);
  EXPECT_STREQ(PickKernelBuild(builds, KernelLevel::kSse2).name, "sse2");
  EXPECT_STREQ(PickKernelBuild(builds, KernelLevel::kAvx).name, "avx");
  EXPECT_STREQ(PickKernelBuild(builds, KernelLevel::kAvx2).name, "avx");
  EXPECT_STREQ(PickKernelBuild(builds, KernelLevel::kAvx512).name, "avx512");
  // A stage with its baseline build only.
  EXPECT_STREQ(PickKernelBuild(builds.first(1), KernelLevel::kAvx512).name, "portable");
}

}  // namespace

}  // namespace quillfen
