// The capture host's command line, parsed in process: the names a capture takes by default,
// and the options a user meets first.
#include "tools/capture/capture_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillfen {

namespace {

OptionsResult Parse(std::vector<std::string> args) {
  args.insert(args.begin(), "quillfen-capture");
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  return ParseCaptureOptions(static_cast<int>(argv.size()), argv.data());
}

struct NameCase {
  const char* input;
  OutputMode mode;
  const char* written;  // the file the filter writes by default
};

TEST(CaptureOptions, DefaultNamesNeverNameTheInput) {
  const NameCase cases[] = {
      {"", OutputMode::kMpeg, "quillfen-test.mpa"},
      {"", OutputMode::kWav48, "quillfen-test-48k.wav"},
      {"-", OutputMode::kMpeg, "capture.mpa"},
      {"-", OutputMode::kWav44, "capture-44k.wav"},
      {"take.wav", OutputMode::kMpeg, "take.mpa"},
      {"take.wav", OutputMode::kWav48, "take-48k.wav"},
      {"take.wav", OutputMode::kWav44, "take-44k.wav"},
      {"dir.d/take", OutputMode::kMpeg, "dir.d/take.mpa"},
      // A WAV file named like its own default capture keeps its name.
      {"take.mpa", OutputMode::kMpeg, "take-capture.mpa"},
      {"take-48k.wav", OutputMode::kWav48, "take-48k-48k.wav"},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(std::string(c.input) + " " + std::to_string(static_cast<int>(c.mode)));
    CaptureOptions options;
    options.input = c.input;
    options.mode = c.mode;
    const std::string requested = RequestedOutputPath(options);
    EXPECT_EQ(FinalOutputPath(requested, c.mode), c.written);
  }
}

TEST(CaptureOptions, NewUserOptions) {
  OptionsResult r = Parse({});
  ASSERT_TRUE(r.ok) << r.error;  // no INPUT: the test programme
  EXPECT_EQ(r.options.input, "");

  EXPECT_FALSE(r.options.noClobber);  // outputs and logs are overwritten by default

  r = Parse({"-q", "--module=/opt/q.so", "--bitrate", "128", "--mode", "wav44", "-n", "-"});
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_TRUE(r.options.quiet);
  EXPECT_TRUE(r.options.noClobber);
  EXPECT_TRUE(Parse({"--no-clobber"}).options.noClobber);
  EXPECT_EQ(r.options.modulePath, "/opt/q.so");
  EXPECT_TRUE(r.options.bitrateGiven);
  EXPECT_EQ(r.options.bitrateIndex, 8);

  EXPECT_FALSE(Parse({"-"}).options.bitrateGiven);
  EXPECT_TRUE(Parse({"--version", "--frobnicate"}).options.version);
  EXPECT_FALSE(Parse({"--module="}).ok);
  EXPECT_NE(Parse({"--bitrate", "100"}).error.find("use one of 32 48"), std::string::npos);
}

TEST(CaptureOptions, UsageShowsWhatIsOptional) {
  const std::string usage = CaptureUsage();
  EXPECT_EQ(usage.rfind("Usage: quillfen-capture [options] [INPUT]\n", 0), 0u);
  for (const char* text : {"-h, --help", "--version", "-q, --quiet", "--module PATH", ".mpa"}) {
    EXPECT_NE(usage.find(text), std::string::npos) << text;
  }
}

}  // namespace

}  // namespace quillfen
