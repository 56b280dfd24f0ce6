// The host's watch on the filter's log: a write failure is seen at the first check after the
// filter logged it, whichever way the message falls into the host's reads, and nothing else in
// the log is taken for one.
#include "tools/capture/log_watcher.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/support/scratch_dir.h"

namespace quillfen {
namespace {

const char* const kMessages[] = {"Could not write output wav file \n",
                                 "Could not write output mp2 file \n"};

// What the filter writes for each buffer of a capture that goes well.
constexpr char kFrameLine[] = "Frame: Start: 123456789, Stop: 123656789 \n";

class LogWatcherTest : public ::testing::Test {
 protected:
  void Append(const std::string& text) {
    std::FILE* log = std::fopen(path_.c_str(), "ab");
    ASSERT_NE(log, nullptr);
    ASSERT_EQ(std::fwrite(text.data(), 1, text.size(), log), text.size());
    std::fclose(log);
  }

  qf_test::ScratchDir dir_;
  std::string path_ = dir_.File("log.txt");
};

TEST_F(LogWatcherTest, ALogWithoutAFailureIsNoFailureBeforeOrAfterItExists) {
  LogWatcher watcher(path_);
  EXPECT_FALSE(watcher.SawWriteFailure());  // the filter has not made it yet
  for (int buffer = 0; buffer < 50; ++buffer) {
    Append(kFrameLine);
    EXPECT_FALSE(watcher.SawWriteFailure());
  }
  // The message's words without its ending, and another of the filter's messages.
  Append("Could not write output");
  Append("\nCould not open output wav file \n");
  EXPECT_FALSE(watcher.SawWriteFailure());
}

// Each message cut at every point between two checks: seen at the check after its last byte,
// not before, and still seen at every later check.
TEST_F(LogWatcherTest, AMessageSplitBetweenChecksIsSeenOnceWhole) {
  for (const std::string message : kMessages) {
    for (std::size_t cut = 1; cut < message.size(); ++cut) {
      SCOPED_TRACE(message + " cut at " + std::to_string(cut));
      std::remove(path_.c_str());
      LogWatcher watcher(path_);
      Append(kFrameLine);
      Append(message.substr(0, cut));
      const bool early = watcher.SawWriteFailure();
      // The words that identify a failure are whole only once the cut is past them.
      EXPECT_EQ(early, cut >= std::string("Could not write output ").size());
      Append(message.substr(cut));
      EXPECT_TRUE(watcher.SawWriteFailure());
      Append(kFrameLine);
      EXPECT_TRUE(watcher.SawWriteFailure());
    }
  }
}

// A check that finds much more than one read takes (the host fell behind the filter) still
// reads to the end and finds a message that straddles two of its reads or ends the log.
TEST_F(LogWatcherTest, AMessageFarIntoALongBacklogIsSeenInOneCheck) {
  for (std::size_t backlog : {16384u - 10u, 16384u, 3u * 16384u + 5u, 100000u}) {
    SCOPED_TRACE(backlog);
    std::remove(path_.c_str());
    LogWatcher watcher(path_);
    Append(std::string(backlog, 'x') + kMessages[1]);
    EXPECT_TRUE(watcher.SawWriteFailure());
  }
}

}  // namespace
}  // namespace quillfen
