// The graph's state changes as a capture meets them in the platform's graph manager: a capture
// is not ended by a stop of the graph and goes on when the graph runs again, and a stop that
// comes while the renderer holds a buffer (it waits for that buffer's presentation time) ends
// cleanly, with nothing half-captured, and leaves the filter ready to run again.
#include <gtest/gtest.h>

#include <string>

#include "tests/windows/quillfen_chain.h"
#include "tests/windows/wine_test_files.h"

namespace quillfen {

namespace wine_test {

namespace {

std::string SourceBytes(const PcmSourceConfig& source, std::size_t from, std::size_t count) {
  return std::string(source.data.begin() + static_cast<std::ptrdiff_t>(from),
                     source.data.begin() + static_cast<std::ptrdiff_t>(from + count));
}

// The sample bytes of the 48 kHz WAV capture at `path`.
std::string CapturedWav48(const std::vector<char>& path) {
  unsigned rate = 0;
  std::string problem;
  const std::string data = WavData(ReadWholeFile(path.data()), &rate, &problem);
  EXPECT_EQ(problem, "");
  EXPECT_EQ(rate, 48000u);
  return data;
}

TEST(GraphStateTest, CaptureGoesOnAcrossAStopAndRunOfTheGraph) {
  const PcmSourceConfig sent = CountingSource(48000, 0.5, 4800);
  QuillfenChain chain(sent);
  ASSERT_EQ(chain.Built(), S_OK);
  ASSERT_EQ(chain.Graph().SetSyncSource(nullptr), S_OK);
  ScratchFolder folder;
  ASSERT_FALSE(folder.Path().empty());
  std::vector<char> path = folder.PathBuffer("twice.wav");
  ASSERT_EQ(chain.Command(ControlCommand::kSetAudioMode, 1, 0), S_OK);
  ASSERT_EQ(chain.StartCapture(path), S_OK);

  // The source delivers its whole block at every run.
  for (int run = 0; run < 2; ++run) {
    ASSERT_EQ(chain.Graph().Run(), S_OK);
    ASSERT_EQ(chain.WaitUntilStreamed(), S_OK) << chain.Progress();
    ASSERT_EQ(chain.Graph().Stop(), S_OK);
  }
  ASSERT_EQ(chain.StopCapture(), S_OK);

  const std::string once = SourceBytes(sent, 0, sent.data.size());
  EXPECT_TRUE(CapturedWav48(path) == once + once);
  EXPECT_EQ(chain.Grabbed().Buffers().size(), 2 * sent.data.size() / 4800);
}

TEST(GraphStateTest, StopWhileTheRendererHoldsABufferThenRunAgain) {
  constexpr long kBufferBytes = 9600;  // 50 ms
  // Far longer than the half second before the stop: a loaded machine may be late to stop by
  // seconds, and the stop must still come before the end of the stream.
  const PcmSourceConfig sent = CountingSource(48000, 10.0, kBufferBytes);
  QuillfenChain chain(sent);
  ASSERT_EQ(chain.Built(), S_OK);
  ASSERT_EQ(chain.Graph().UseSystemClock(), S_OK);
  ScratchFolder folder;
  ASSERT_FALSE(folder.Path().empty());
  std::vector<char> path = folder.PathBuffer("stopped.wav");
  ASSERT_EQ(chain.Command(ControlCommand::kSetAudioMode, 1, 0), S_OK);
  ASSERT_EQ(chain.StartCapture(path), S_OK);

  // Paced by the clock, the renderer is holding a buffer until its time when the stop comes.
  ASSERT_EQ(chain.Graph().Run(), S_OK);
  Sleep(500);
  ASSERT_EQ(chain.Graph().Stop(), S_OK);
  const std::size_t grabbedAtStop = chain.Grabbed().Buffers().size();
  ASSERT_GT(grabbedAtStop, 0u);
  ASSERT_LT(grabbedAtStop, sent.data.size() / kBufferBytes) << "the stop came after the end";

  // The whole stream once more, after the stop.
  ASSERT_EQ(chain.Graph().SetSyncSource(nullptr), S_OK);
  ASSERT_EQ(chain.Graph().Run(), S_OK);
  ASSERT_EQ(chain.WaitUntilStreamed(), S_OK) << chain.Progress();
  ASSERT_EQ(chain.Graph().Stop(), S_OK);
  ASSERT_EQ(chain.StopCapture(), S_OK);

  // Downstream: the buffers up to the stop, whole and in order, then the whole second run.
  const std::vector<GrabbedBuffer> grabbed = chain.Grabbed().Buffers();
  const std::vector<GrabbedBuffer> firstRun(
      grabbed.begin(), grabbed.begin() + static_cast<std::ptrdiff_t>(grabbedAtStop));
  const std::vector<GrabbedBuffer> secondRun(
      grabbed.begin() + static_cast<std::ptrdiff_t>(grabbedAtStop), grabbed.end());
  EXPECT_EQ(CompareWithSource(secondRun, sent), "");
  for (std::size_t i = 0; i < firstRun.size(); ++i) {
    ASSERT_TRUE(std::string(firstRun[i].bytes.begin(), firstRun[i].bytes.end()) ==
                SourceBytes(sent, i * kBufferBytes, kBufferBytes))
        << "buffer " << i << " of the first run";
  }

  // The capture: whole buffers of the first run (the one the stop caught between the filter and
  // the grabber, if any, among them), then the whole second run.
  const std::string data = CapturedWav48(path);
  ASSERT_GE(data.size(), sent.data.size());
  const std::size_t firstBytes = data.size() - sent.data.size();
  EXPECT_EQ(firstBytes % kBufferBytes, 0u);
  EXPECT_GE(firstBytes / kBufferBytes, grabbedAtStop);
  EXPECT_LE(firstBytes / kBufferBytes, grabbedAtStop + 1);
  EXPECT_TRUE(data.substr(0, firstBytes) == SourceBytes(sent, 0, firstBytes));
  EXPECT_TRUE(data.substr(firstBytes) == SourceBytes(sent, 0, sent.data.size()));
}

// One MPEG capture of the source's whole block in `chain`: start, one run, stop. The file's bytes.
std::string OneMpegCapture(QuillfenChain& chain, const ScratchFolder& folder,
                           const std::string& name) {
  std::vector<char> path = folder.PathBuffer(name);
  EXPECT_EQ(chain.StartCapture(path), S_OK);
  EXPECT_EQ(chain.Graph().Run(), S_OK);
  EXPECT_EQ(chain.WaitUntilStreamed(), S_OK) << chain.Progress();
  EXPECT_EQ(chain.Graph().Stop(), S_OK);
  EXPECT_EQ(chain.StopCapture(), S_OK);
  return ReadWholeFile(path.data());
}

// Takes in a row on one filter are independent: the second MPEG capture holds nothing of the
// first (the filterbank's and the model's histories start afresh), byte for byte what a fresh
// filter writes for the same buffers.
TEST(GraphStateTest, ASecondMpegCaptureIsWhatAFreshFilterWrites) {
  const PcmSourceConfig sent = CountingSource(48000, 0.5, 4800);
  ScratchFolder folder;
  ASSERT_FALSE(folder.Path().empty());
  std::string second;
  {
    QuillfenChain chain(sent);
    ASSERT_EQ(chain.Built(), S_OK);
    ASSERT_EQ(chain.Graph().SetSyncSource(nullptr), S_OK);
    const std::string first = OneMpegCapture(chain, folder, "first.mp2");
    ASSERT_FALSE(first.empty());
    second = OneMpegCapture(chain, folder, "second.mp2");
  }
  QuillfenChain fresh(sent);
  ASSERT_EQ(fresh.Built(), S_OK);
  ASSERT_EQ(fresh.Graph().SetSyncSource(nullptr), S_OK);
  const std::string expected = OneMpegCapture(fresh, folder, "fresh.mp2");
  ASSERT_GT(expected.size(), 10u * 731u);  // 22050 samples: 19 frames
  EXPECT_TRUE(second == expected);
}

}  // namespace

}  // namespace wine_test

}  // namespace quillfen
