// Captures started and stopped by the host while the platform's graph runs at the pace of its
// own clock: each capture holds exactly the buffers that went through between its start and
// its stop, whole and in order, and the start time the host asked for is that of its first
// buffer; the stream downstream is not disturbed.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/mpa_stream.h"
#include "tests/windows/counting_pcm.h"
#include "tests/windows/quillfen_chain.h"
#include "tests/windows/wine_test_files.h"

namespace quillfen {

namespace wine_test {

namespace {

constexpr long kBufferBytes = 19200;  // 100 ms at 48 kHz

TEST(CaptureWhileRunningTest, CapturesHoldWhatPassedBetweenStartAndStop) {
  const PcmSourceConfig sent = CountingSource(48000, 7.0, kBufferBytes);
  QuillfenChain chain(sent);
  ASSERT_EQ(chain.Built(), S_OK);
  // Paced by the platform's system clock: 7 s of audio take about 7 s to render.
  ASSERT_EQ(chain.Graph().UseSystemClock(), S_OK);
  ScratchFolder folder;
  ASSERT_FALSE(folder.Path().empty());
  std::vector<char> wavPath = folder.PathBuffer("first.mp2");
  std::vector<char> mpaPath = folder.PathBuffer("second.mp2");
  LONGLONG wavStart = -1;
  LONGLONG mpaStart = -1;

  ASSERT_EQ(chain.Graph().Run(), S_OK);
  Sleep(700);
  ASSERT_EQ(chain.Command(ControlCommand::kSetAudioMode, 1, 0), S_OK);
  ASSERT_EQ(chain.StartCapture(wavPath, &wavStart), S_OK);
  Sleep(1000);
  ASSERT_EQ(chain.StopCapture(), S_OK);  // returns after its 2 s wait
  ASSERT_EQ(chain.Command(ControlCommand::kSetAudioMode, 0, 0), S_OK);
  ASSERT_EQ(chain.StartCapture(mpaPath, &mpaStart), S_OK);
  Sleep(1000);
  ASSERT_EQ(chain.StopCapture(), S_OK);
  ASSERT_EQ(chain.WaitUntilStreamed(), S_OK) << chain.Progress();
  ASSERT_EQ(chain.Graph().Stop(), S_OK);

  EXPECT_EQ(CompareWithSource(chain.Grabbed().Buffers(), sent), "");

  // The WAV capture: a run of whole buffers out of the middle of the stream.
  unsigned rate = 0;
  std::string problem;
  const std::string data = WavData(ReadWholeFile(wavPath.data()), &rate, &problem);
  ASSERT_EQ(problem, "");
  ASSERT_GE(data.size(), 4u * kBufferBytes);  // about ten buffers in 1 s
  const std::size_t first = std::size_t{CountingPcmPosition(data)} * 4;
  EXPECT_EQ(first % kBufferBytes, 0u);
  EXPECT_EQ(data.size() % kBufferBytes, 0u);
  ASSERT_LE(first + data.size(), sent.data.size());
  EXPECT_TRUE(data ==
              std::string(sent.data.begin() + static_cast<std::ptrdiff_t>(first),
                          sent.data.begin() + static_cast<std::ptrdiff_t>(first + data.size())))
      << "the WAV capture is not the stream's bytes from " << first;
  EXPECT_GT(first, 0u);
  EXPECT_EQ(wavStart, static_cast<LONGLONG>(first) * 10000000 / 192000);

  // The MPEG capture: whole frames, started after the first capture's last buffer.
  const qf_test::MpaStream stream = qf_test::ParseMpaStream(ReadWholeFile(mpaPath.data()));
  EXPECT_EQ(stream.problem, "");
  EXPECT_GE(stream.frames.size(), 15u);  // about 38 in 1 s
  const LONGLONG wavEnd = static_cast<LONGLONG>(first + data.size()) * 10000000 / 192000;
  EXPECT_GE(mpaStart, wavEnd);
  EXPECT_EQ(mpaStart % (10000000 / 10), 0) << "not the start of a buffer";
}

}  // namespace

}  // namespace wine_test

}  // namespace quillfen
