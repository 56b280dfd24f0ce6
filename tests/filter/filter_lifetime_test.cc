// The end of a filter's life in a graph: what it finishes, and that nothing of it stays.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dshow/object_count.h"
#include "filter_graph_fixture.h"

namespace quillfen {

namespace filter_test {
namespace {

TEST(FilterLifetime, ACaptureRunningAtTheLastReleaseIsFinished) {
  ScratchDir dir;
  std::vector<char> path = PathBuffer(dir.File("left.mp2"));
  const std::vector<BYTE> audio = StereoTone(4800);  // five buffers
  {
    FilterGraph graph(SourceConfig(audio));
    EXPECT_EQ(graph.filter().Command(ControlCommand::kSetAudioMode, kCaptureWav48), S_OK);
    EXPECT_EQ(graph.filter().Command(ControlCommand::kStartOrStop,
                                     reinterpret_cast<LONG_PTR>(path.data())),
              S_OK);
    ASSERT_EQ(graph.filter()->FrontEnd().captureFlag(), 1);
    graph.RunToEnd();
    // The host lets the filter go without stopping the capture.
  }
  const std::string file = ReadFile(dir.File("left.wav"));
  ASSERT_EQ(file.size(), 44 + audio.size());
  EXPECT_EQ(Le32(file, 4), audio.size() + 36);
  EXPECT_EQ(Le32(file, 40), audio.size());
  EXPECT_EQ(file.substr(44), std::string(audio.begin(), audio.end()));
}

TEST(FilterLifetime, TheFilterAsItsGraphsClockStillGoesAtTheEnd) {
  // The graph hands the filter its own clock, which the filter holds with a reference; the
  // graph must take it back when it lets the filter go, or the filter keeps itself alive.
  ScratchDir dir;
  std::vector<char> path = PathBuffer(dir.File("clocked.mp2"));
  const std::vector<BYTE> audio = StereoTone(4800);
  const LONG objectsBefore = CModuleCounts::ObjectsActive();
  {
    FilterGraph graph(SourceConfig(audio));
    IReferenceClock* clock = graph.filter().Query<IReferenceClock>(IID_IReferenceClock);
    ASSERT_NE(clock, nullptr);
    ASSERT_EQ(graph.driver().SetSyncSource(clock), S_OK);
    clock->Release();
    EXPECT_EQ(graph.filter().Command(ControlCommand::kSetAudioMode, kCaptureWav48), S_OK);
    EXPECT_EQ(graph.filter().Command(ControlCommand::kStartOrStop,
                                     reinterpret_cast<LONG_PTR>(path.data())),
              S_OK);
    graph.RunToEnd();
  }
  EXPECT_EQ(CModuleCounts::ObjectsActive(), objectsBefore);
  const std::string file = ReadFile(dir.File("clocked.wav"));
  ASSERT_EQ(file.size(), 44 + audio.size());
  EXPECT_EQ(Le32(file, 40), audio.size());
}

TEST(FilterLifetime, ObjectCountReturnsToZero) {
  ASSERT_EQ(CModuleCounts::ObjectsActive(), 0);
  {
    ScratchDir dir;
    FilterGraph graph(SourceConfig(StereoTone(4800)), true, dir.File("log.txt"));
    EXPECT_GT(CModuleCounts::ObjectsActive(), 0);
    graph.RunToEnd();
    ASSERT_EQ(graph.driver().Run(), S_OK);  // and once more, stopped by the destructor
  }
  EXPECT_EQ(CModuleCounts::ObjectsActive(), 0);
}

}  // namespace
}  // namespace filter_test

}  // namespace quillfen
