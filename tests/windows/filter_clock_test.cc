// The filter as the platform graph's reference clock: the graph and its renderer use
// GetTime, AdviseTime and Unadvise, the filter releases every advise at once,
// and the stream goes through unchanged; and the time a host reads follows the video time it
// writes into the VideoClockBlock during a capture, and the system's timer outside one.
#include <gtest/gtest.h>

#include <string>

#include "filter/quillfen_log.h"
#include "tests/windows/quillfen_chain.h"
#include "tests/windows/wine_test_files.h"

namespace quillfen {

namespace wine_test {

namespace {

std::size_t CountOf(const std::string& text, const std::string& what) {
  std::size_t count = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    ++count;
  }
  return count;
}

TEST(FilterClockTest, GraphRunsOnTheFilterClockThroughAdvisesReleasedAtOnce) {
  const PcmSourceConfig sent = CountingSource(48000, 2.0, 9600);
  QuillfenChain chain(sent);
  ASSERT_EQ(chain.Built(), S_OK);
  ScratchFolder folder;
  ASSERT_FALSE(folder.Path().empty());
  const std::string logPath = folder.Path() + "clock.log";
  ComRef<IQuillfenLog> log = Query<IQuillfenLog>(chain.Filter(), IID_IQuillfenLog);
  ASSERT_TRUE(log);
  ASSERT_EQ(log->AttachLog(logPath.c_str()), S_OK);

  ASSERT_EQ(chain.Graph().SetSyncSource(chain.Clock()), S_OK);
  ASSERT_EQ(chain.Graph().Run(), S_OK);
  ASSERT_EQ(chain.WaitUntilStreamed(), S_OK) << chain.Progress();
  ASSERT_EQ(chain.Graph().Stop(), S_OK);  // the stop of streaming closes the log

  EXPECT_EQ(CompareWithSource(chain.Grabbed().Buffers(), sent), "");
  // The log is written as bytes: its line breaks are "\n" on Windows too.
  const std::string text = ReadWholeFile(logPath);
  EXPECT_EQ(text.find('\r'), std::string::npos);
  // The renderer waits on one advise per buffer it presents and cancels it afterwards. (An
  // advise fired by the advise thread may have its "<->" between "#AdviseTime:" and the rest of
  // its line.)
  const std::size_t buffers = sent.data.size() / 9600;
  EXPECT_GE(CountOf(text, "#AdviseTime:"), buffers) << text;
  EXPECT_GE(CountOf(text, "#Unadvise:"), buffers - 1) << text;
  EXPECT_EQ(CountOf(text, "Error\n"), 0u);
  EXPECT_EQ(CountOf(text, "#AdvisePeriodic:"), 0u);
  const std::string closing = "\n--- Close Log --- \n";
  EXPECT_EQ(text.substr(text.size() - std::min(text.size(), closing.size())), closing);
}

TEST(FilterClockTest, FollowsTheVideoTimeDuringACaptureAndTheTimerOutsideIt) {
  QuillfenChain chain(CountingSource(48000, 0.5, 9600));
  ASSERT_EQ(chain.Built(), S_OK);
  ASSERT_EQ(chain.Graph().SetSyncSource(chain.Clock()), S_OK);
  ASSERT_EQ(chain.Graph().Run(), S_OK);
  // The graph keeps running on the filter's clock, its stream through: from here on only this
  // test reads the clock, so each answer below follows from the test's own steps.
  ASSERT_EQ(chain.WaitUntilStreamed(), S_OK) << chain.Progress();
  IReferenceClock* clock = chain.Clock();

  // The block is two int64 in 100-ns units: the video time the host writes, then the one the
  // clock consumed last.
  LONG_PTR blockAddress = 0;
  ASSERT_EQ(
      chain.Command(ControlCommand::kSetBitrate, reinterpret_cast<LONG_PTR>(&blockAddress), 11),
      S_OK);
  ASSERT_NE(blockAddress, 0);
  auto* videoTime = reinterpret_cast<volatile LONGLONG*>(blockAddress);
  auto* lastVideoTime = videoTime + 1;

  ScratchFolder folder;
  ASSERT_FALSE(folder.Path().empty());
  std::vector<char> path = folder.PathBuffer("clock.wav");
  ASSERT_EQ(chain.Command(ControlCommand::kSetAudioMode, 1, 0), S_OK);
  REFERENCE_TIME before = 0;
  ASSERT_TRUE(SUCCEEDED(clock->GetTime(&before)));
  ASSERT_EQ(chain.StartCapture(path), S_OK);

  // The start moved the private time 10 s back: the clock holds what it handed out last.
  REFERENCE_TIME held = 0;
  EXPECT_EQ(clock->GetTime(&held), S_FALSE);
  EXPECT_GE(held, before);
  EXPECT_EQ(*videoTime, 0);
  EXPECT_EQ(*lastVideoTime, 0);

  // The first video time is added whole: 10.5 s brings the clock 0.5 s past its start.
  InterlockedExchange64(videoTime, 105000000);
  REFERENCE_TIME t1 = 0;
  EXPECT_EQ(clock->GetTime(&t1), S_OK);
  EXPECT_GE(t1 - before, 5000000);
  EXPECT_EQ(*lastVideoTime, 105000000);
  // Each later step of the video time moves the clock by exactly as much.
  InterlockedExchange64(videoTime, 107000000);
  REFERENCE_TIME t2 = 0;
  EXPECT_EQ(clock->GetTime(&t2), S_OK);
  EXPECT_EQ(t2 - t1, 2000000);
  // Real time alone does not move it.
  Sleep(50);
  REFERENCE_TIME t3 = 0;
  EXPECT_EQ(clock->GetTime(&t3), S_FALSE);
  EXPECT_EQ(t3, t2);
  // A step back moves the private time back; the clock holds its last answer.
  InterlockedExchange64(videoTime, 106000000);
  EXPECT_EQ(clock->GetTime(&t3), S_FALSE);
  EXPECT_EQ(t3, t2);

  // The stop's 2 s wait runs on the timer again, from 1 ms below t2.
  ASSERT_EQ(chain.StopCapture(), S_OK);
  REFERENCE_TIME t4 = 0;
  EXPECT_EQ(clock->GetTime(&t4), S_OK);
  EXPECT_GE(t4 - t2, 10000000);
}

}  // namespace

}  // namespace wine_test

}  // namespace quillfen
