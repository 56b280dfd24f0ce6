// Every buffer the source delivers reaches the platform's sample grabber unchanged (bytes,
// length, times), whether or not a capture runs and whether or not the capture takes the
// connection's audio; and what a capture takes is exactly the audio that went through.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/mpa_stream.h"
#include "tests/windows/quillfen_chain.h"
#include "tests/windows/wine_test_files.h"

namespace quillfen {

namespace wine_test {

namespace {

enum class Capture { kNone, kMpeg, kWav48 };

struct PassCase {
  const char* name;
  DWORD rate;
  long bufferBytes;
  bool timeStamps;
  Capture capture;
};

std::string PrintCase(const testing::TestParamInfo<PassCase>& info) { return info.param.name; }

class PassThroughTest : public testing::TestWithParam<PassCase> {};

TEST_P(PassThroughTest, EveryBufferReachesTheGrabberUnchanged) {
  const PassCase& c = GetParam();
  PcmSourceConfig source = CountingSource(c.rate, 1.0, c.bufferBytes);
  source.timeStamps = c.timeStamps;
  const PcmSourceConfig sent = source;
  QuillfenChain chain(std::move(source));
  ASSERT_EQ(chain.Built(), S_OK);
  // No clock: the renderer does not wait for presentation times.
  ASSERT_EQ(chain.Graph().SetSyncSource(nullptr), S_OK);

  ScratchFolder folder;
  ASSERT_FALSE(folder.Path().empty());
  std::vector<char> path = folder.PathBuffer("capture.mp2");
  if (c.capture != Capture::kNone) {
    ASSERT_EQ(chain.Command(ControlCommand::kSetAudioMode, c.capture == Capture::kMpeg ? 0 : 1, 0),
              S_OK);
    ASSERT_EQ(chain.StartCapture(path), S_OK);
  }
  ASSERT_EQ(chain.Graph().Run(), S_OK);
  ASSERT_EQ(chain.WaitUntilStreamed(), S_OK) << chain.Progress();
  ASSERT_EQ(chain.Graph().Stop(), S_OK);
  if (c.capture != Capture::kNone) {
    ASSERT_EQ(chain.StopCapture(), S_OK);
  }

  EXPECT_EQ(CompareWithSource(chain.Grabbed().Buffers(), sent), "");

  const std::string file = ReadWholeFile(path.data());
  if (c.capture == Capture::kWav48) {
    EXPECT_EQ(std::string(path.data()), folder.Path() + "capture.wav");
    unsigned rate = 0;
    std::string problem;
    const std::string data = WavData(file, &rate, &problem);
    EXPECT_EQ(problem, "");
    EXPECT_EQ(rate, 48000u);
    // Only 16-bit stereo at 48000 Hz is captured; another connection streams all the same.
    const std::string expected =
        c.rate == 48000 ? std::string(sent.data.begin(), sent.data.end()) : std::string();
    EXPECT_TRUE(data == expected) << data.size() << " bytes captured, " << expected.size()
                                  << " expected";
  }
  if (c.capture == Capture::kMpeg) {
    EXPECT_EQ(std::string(path.data()), folder.Path() + "capture.mpa");
    const qf_test::MpaStream stream = qf_test::ParseMpaStream(file);
    EXPECT_EQ(stream.problem, "");
    // One second at 44.1 kHz holds 38 whole frames of 1152 samples; the converter's delay may
    // keep the last from completing.
    EXPECT_GE(stream.frames.size(), 37u);
    EXPECT_LE(stream.frames.size(), 38u);
    for (const qf_test::MpaFrame& frame : stream.frames) {
      ASSERT_EQ(frame.bitrateIndex, 11);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    WineGraph, PassThroughTest,
    testing::Values(PassCase{"Idle48k", 48000, 19200, true, Capture::kNone},
                    PassCase{"OddBuffersWithoutTimes", 48000, 1001, false, Capture::kNone},
                    PassCase{"Wav48Capture", 48000, 4800, true, Capture::kWav48},
                    PassCase{"MpegCapture", 48000, 4608, true, Capture::kMpeg},
                    PassCase{"Unsupported44kNotCaptured", 44100, 4410, true, Capture::kWav48}),
    PrintCase);

}  // namespace

}  // namespace wine_test

}  // namespace quillfen
