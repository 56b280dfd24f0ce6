// A capture stop through the filter: at once when the filter is stopped (no buffer can be inside
// it), after the 2000 ms wait while it is paused or running; the file is complete either way.
// With the capture's disk held: the graph streams on, and the stop, or the filter's last
// release, returns once everything queued is in the file.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "filter_graph_fixture.h"
#include "tests/support/recording_sleeper.h"
#include "tests/support/writer_gate.h"

namespace quillfen {

namespace filter_test {
namespace {

enum class GraphState { kStopped, kPaused, kRunning };

struct StopCase {
  const char* name;
  GraphState state;  // of the graph when the host sends the stop
  int waits;         // stop waits asked of the sleeper
};

class CaptureStop : public ::testing::TestWithParam<StopCase> {};

TEST_P(CaptureStop, WaitsOnlyWhileBuffersCanArrive) {
  const StopCase& c = GetParam();
  qf_test::RecordingSleeper sleeper;
  ScratchDir dir;
  std::vector<char> path = PathBuffer(dir.File("take.mp2"));
  const std::vector<BYTE> audio = StereoTone(4800);  // five buffers
  FilterGraph graph(SourceConfig(audio), true, "", {}, sleeper.Sleeper());
  graph.filter().Command(ControlCommand::kSetAudioMode, kCaptureWav48);
  graph.filter().Command(ControlCommand::kStartOrStop, reinterpret_cast<LONG_PTR>(path.data()));
  ASSERT_EQ(graph.filter()->FrontEnd().captureFlag(), 1);
  ASSERT_EQ(graph.driver().Run(), S_OK);
  ASSERT_TRUE(graph.source()->WaitUntilDone(10000));
  if (c.state == GraphState::kStopped) {
    ASSERT_EQ(graph.driver().Stop(), S_OK);
  } else if (c.state == GraphState::kPaused) {
    ASSERT_EQ(graph.driver().Pause(), S_OK);
  }

  EXPECT_EQ(graph.filter().Command(ControlCommand::kStartOrStop, 0), S_OK);
  EXPECT_EQ(graph.filter()->FrontEnd().captureFlag(), 0);
  EXPECT_EQ(sleeper.waits(), c.waits);
  EXPECT_EQ(sleeper.sleptMilliseconds(), static_cast<DWORD>(c.waits) * 2000u);

  const std::string file = ReadFile(dir.File("take.wav"));
  ASSERT_EQ(file.size(), 44 + audio.size());
  EXPECT_EQ(Le32(file, 4), audio.size() + 36);
  EXPECT_EQ(Le32(file, 40), audio.size());
  EXPECT_EQ(file.substr(44), std::string(audio.begin(), audio.end()));
}

INSTANTIATE_TEST_SUITE_P(States, CaptureStop,
                         ::testing::Values(StopCase{"Stopped", GraphState::kStopped, 0},
                                           StopCase{"Paused", GraphState::kPaused, 1},
                                           StopCase{"Running", GraphState::kRunning, 1}),
                         [](const auto& test) { return std::string(test.param.name); });

class CaptureEndWhileTheDiskIsHeld : public ::testing::TestWithParam<bool> {};

TEST_P(CaptureEndWhileTheDiskIsHeld, WritesEverythingQueuedFirst) {
  const bool release = GetParam();
  qf_test::WriterGate gate;
  WriteBehindConfig writeBehind;
  writeBehind.gate = gate.Gate();
  ScratchDir dir;
  std::vector<char> path = PathBuffer(dir.File("held.mp2"));
  const std::vector<BYTE> audio = StereoTone(96000);  // 2 s, a hundred buffers
  FilterGraph graph(SourceConfig(audio), true, "", {}, SleepOnCallingThread, writeBehind);
  graph.filter().Command(ControlCommand::kSetAudioMode, kCaptureWav48);
  graph.filter().Command(ControlCommand::kStartOrStop, reinterpret_cast<LONG_PTR>(path.data()));
  ASSERT_EQ(graph.filter()->FrontEnd().captureFlag(), 1);
  // The source delivers everything and the sink receives it while not a byte can be written.
  graph.RunToEnd();
  EXPECT_EQ(graph.sink()->Samples().size(), audio.size() / kBufferBytes);
  gate.WaitUntilHeld();

  std::atomic<bool> ended{false};
  std::thread host;
  if (release) {
    ASSERT_EQ(graph.driver().RemoveFilter(graph.filter().base()), S_OK);
    host = std::thread([&] {
      graph.filter().Release();  // the last reference
      ended = true;
    });
  } else {
    host = std::thread([&] {
      graph.filter().Command(ControlCommand::kStartOrStop, 0);
      ended = true;
    });
  }
  EXPECT_FALSE(ended) << "the capture ended before its queue was written";
  gate.Open();
  host.join();
  const std::string file = ReadFile(dir.File("held.wav"));
  ASSERT_EQ(file.size(), 44 + audio.size());
  EXPECT_EQ(Le32(file, 40), audio.size());
  EXPECT_TRUE(file.substr(44) == std::string(audio.begin(), audio.end()));
}

INSTANTIATE_TEST_SUITE_P(Ends, CaptureEndWhileTheDiskIsHeld, ::testing::Bool(),
                         [](const auto& test) { return test.param ? "Released" : "Stopped"; });

}  // namespace
}  // namespace filter_test

}  // namespace quillfen
