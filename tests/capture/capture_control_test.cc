// The control calls: start and stop, bit rate and AudioMode, the clock a start moves,
// and the serialisation of the channel.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <thread>

#include "capture_fixture.h"

namespace quillfen {

namespace {

using capture_test::CaptureFixture;
using capture_test::FileExists;
using capture_test::PairsToBytes;
using capture_test::ReadFile;
using capture_test::StereoTone;

// Drives a capture front end through its control calls and checks the result from outside: the
// capture flag, the clocks, the log text and the bytes of the finished files. One command both
// starts and stops, so a test's second call with the same path ends the capture its first call
// began. Between the two, Feed hands over 48 kHz stereo buffers whose times count 100 ns units.
// The fixture records the stop's wait instead of spending it, so the recorded milliseconds also
// tell a stop from a start. The last two tests run commands against a second thread and rely on
// the front end's own exclusion.
class CaptureControlTest : public CaptureFixture {};

TEST_F(CaptureControlTest, ConstructedIdleWithDefaultSettings) {
  EXPECT_EQ(fe().captureFlag(), 0);
  EXPECT_EQ(fe().audioMode(), 0);
  EXPECT_EQ(fe().outputBitrate(), 11);
  EXPECT_EQ(fe().videoClock().videoTime.load(), 0);
}

TEST_F(CaptureControlTest, StartAndStopLogAndMoveTheClock) {
  fe().SetAudioMode(1);
  // Both values are non-zero so that the zeros expected after the start prove a reset.
  fe().videoClock().videoTime = 777;
  fe().videoClock().lastVideoTime = 555;
  std::vector<char> path = PathBuffer(Path("take.mp2"));
  StartOrStop(path);
  EXPECT_EQ(fe().captureFlag(), 1);
  EXPECT_STREQ(path.data(), Path("take.wav").c_str());  // the host's string names the file
  // The start sets the clock back by 100000000 units of 100 ns, which is 10 s: from 500000000 to
  // 400000000.
  EXPECT_EQ(clock_.privateTime(), kClockStart - 100000000);
  EXPECT_EQ(fe().videoClock().videoTime.load(), 0);
  EXPECT_EQ(fe().videoClock().lastVideoTime.load(), 0);
  EXPECT_EQ(sleeper_.sleptMilliseconds(), 0u);

  StartOrStop(path);
  EXPECT_EQ(fe().captureFlag(), 0);
  EXPECT_EQ(sleeper_.sleptMilliseconds(),
            2000u);  // the stop waits 2000 ms before finishing the file
  EXPECT_EQ(clock_.privateTime(), kClockStart - 100000000);  // a stop leaves the clock alone
  EXPECT_EQ(LogText(), "\nAudioMode:1\n\n## Start capturing \n\n\n## Stop capturing \n\n");
  EXPECT_TRUE(FileExists(Path("take.wav")));
}

TEST_F(CaptureControlTest, AStopThatKnowsNoBufferIsInsideFinishesAtOnce) {
  fe().SetAudioMode(kCaptureWav44);
  std::vector<char> path = PathBuffer(Path("now.wav"));
  StartOrStop(path);
  // 4800 pairs at 48 kHz last 100 ms and become 4410 pairs at 44.1 kHz. A frame of 4608 bytes
  // holds 1152 pairs, so three frames take 3456 and the remaining 954 pairs do not reach the file.
  const std::vector<std::uint8_t> bytes =
      PairsToBytes(StereoTone(4800));  // 4410 samples: three frames
  Feed(bytes, 0, 1000000);
  fe().StartOrStop(nullptr, nullptr, BuffersInFlight::kNone);
  EXPECT_EQ(fe().captureFlag(), 0);
  EXPECT_EQ(sleeper_.waits(), 0);
  const std::string file = ReadFile(Path("now.wav"));
  ASSERT_EQ(file.size(), 44u + 3u * 4608u);
  EXPECT_EQ(capture_test::Le32(file, 40), 3u * 4608u);
  EXPECT_NE(LogText().find("\n## Stop capturing \n\n"), std::string::npos);
}

// The fixture makes the scratch directory the working directory, so the relative default name
// lands there. On a POSIX system the backslashes are ordinary characters, and the whole string is
// one file name.
TEST_F(CaptureControlTest, DefaultPathIsRewrittenInTheWorkingDirectory) {
  fe().SetAudioMode(1);
  fe().StartOrStop(nullptr, nullptr);
  ASSERT_EQ(fe().captureFlag(), 1);
  fe().StartOrStop(nullptr, nullptr);
  EXPECT_TRUE(FileExists(Path("c:\\temp\\default.wav")));
}

TEST_F(CaptureControlTest, ADotInAFolderNameIsNotTakenForAnExtension) {
  ASSERT_EQ(::mkdir(Path("out.d").c_str(), 0755), 0);
  // The only dot is in the folder's name. Cutting at the last dot of the whole path would turn
  // "out.d/a" into "out.mpa", which the last check rules out.
  std::vector<char> path = PathBuffer(Path("out.d/a"));
  StartOrStop(path);  // MPEG, the default mode
  ASSERT_EQ(fe().captureFlag(), 1);
  StartOrStop(path);
  EXPECT_STREQ(path.data(), Path("out.d/a").c_str());
  EXPECT_TRUE(FileExists(Path("out.d/a")));
  EXPECT_FALSE(FileExists(Path("out.mpa")));
}

TEST_F(CaptureControlTest, UnopenablePathLeavesIdleAndTheNextCommandStartsAgain) {
  fe().SetAudioMode(2);
  fe().videoClock().videoTime = 99;
  std::vector<char> missing = PathBuffer(Path("no-such-dir/take.mp2"));
  // A value no start would plausibly deliver, so that any write to the variable shows.
  std::int64_t startTime = -5;
  StartOrStop(missing, &startTime);
  EXPECT_EQ(fe().captureFlag(), 0);
  EXPECT_EQ(clock_.privateTime(), kClockStart);       // clock untouched
  EXPECT_EQ(fe().videoClock().videoTime.load(), 99);  // block untouched
  const std::vector<std::uint8_t> bytes = PairsToBytes(StereoTone(1920));
  Feed(bytes, 0, 400000);
  EXPECT_EQ(startTime, -5);  // no start time ever arrives
  EXPECT_EQ(LogText(),
            "\nAudioMode:2\n\n## Start capturing \n\nCould not open output wav file \n"
            "Frame: Start:0.000000 End:0.040000 \n");

  std::vector<char> good = PathBuffer(Path("take.mp2"));
  StartOrStop(good, &startTime);  // a start attempt, not a stop
  EXPECT_EQ(fe().captureFlag(), 1);
  // A stop would have recorded its 2000 ms wait; zero shows that the failed start left nothing to
  // be stopped.
  EXPECT_EQ(sleeper_.sleptMilliseconds(), 0u);
}

TEST_F(CaptureControlTest, CommandTwoHandsOutTheBlockAndSetsTheBitRate) {
  void* block = nullptr;
  fe().SetBitrate(9, &block);
  EXPECT_EQ(block, static_cast<void*>(&fe().videoClock()));
  EXPECT_EQ(fe().outputBitrate(), 9);
  char expected[128];
  // The pointer is printed by the same library's %p, since its text form differs between
  // platforms.
  std::snprintf(expected, sizeof expected, "\nPass VideoClock:%p OutputBitrate:%d\n", block, 9);
  EXPECT_EQ(LogText(), expected);

  // No variable to write into: the bit rate is still stored and nothing is written.
  fe().SetBitrate(4, nullptr);
  EXPECT_EQ(fe().outputBitrate(), 4);
}

TEST_F(CaptureControlTest, AudioModeIsLatchedForTheRunningCapture) {
  fe().SetAudioMode(1);
  std::vector<char> first = PathBuffer(Path("first.wav"));
  StartOrStop(first);
  fe().SetAudioMode(2);  // changes the next capture only
  const std::vector<std::uint8_t> bytes = PairsToBytes(StereoTone(1920));
  Feed(bytes, 0, 400000);
  // Each buffer holds 1920 pairs of 4 bytes, 7680 bytes in 40 ms, and the second starts where the
  // first ends.
  Feed(bytes, 400000, 800000);
  StartOrStop(first);
  const std::string file = ReadFile(Path("first.wav"));
  EXPECT_EQ(capture_test::Le32(file, 24), 48000u);
  EXPECT_EQ(capture_test::Le32(file, 40), 2u * 7680u);
  // Mode 1 keeps the source's 48 kHz, so the samples must equal the input byte for byte after the
  // 44-byte header.
  EXPECT_EQ(file.substr(44),
            std::string(bytes.begin(), bytes.end()) + std::string(bytes.begin(), bytes.end()));

  std::vector<char> second = PathBuffer(Path("second.wav"));
  StartOrStop(second);
  StartOrStop(second);
  // The second capture receives no buffer, yet its header already carries the 44100 Hz of the mode
  // set during the first.
  EXPECT_EQ(capture_test::Le32(ReadFile(Path("second.wav")), 24), 44100u);
}

TEST_F(CaptureControlTest, DestroyingWhileCapturingFinishesTheFile) {
  fe().SetAudioMode(1);
  std::vector<char> path = PathBuffer(Path("left-running.wav"));
  StartOrStop(path);
  const std::vector<std::uint8_t> bytes = PairsToBytes(StereoTone(960));
  Feed(bytes, 0, 200000);
  frontEnd_.reset();
  EXPECT_EQ(sleeper_.sleptMilliseconds(), 0u);  // no wait at destruction
  const std::string file = ReadFile(Path("left-running.wav"));
  ASSERT_EQ(file.size(), 44u + 3840u);
  // The RIFF size at offset 4 counts everything after its own field, hence the data plus 36 of the
  // 44 header bytes: 3840 + 36 = 3876.
  EXPECT_EQ(capture_test::Le32(file, 4), 3840u + 36u);
  EXPECT_EQ(capture_test::Le32(file, 40), 3840u);
}

// Without a real exclusion, a stop that finishes the file while a buffer is being written
// corrupts the file or writes into a closed stream. The stop's wait is not spent here, so only
// the lock protects the file.
TEST_F(CaptureControlTest, StopNeverFinishesTheFileUnderARunningBuffer) {
  fe().SetAudioMode(2);
  std::atomic<bool> streaming{true};
  const std::vector<std::uint8_t> bytes = PairsToBytes(StereoTone(4800));
  // Feeds buffers back to back, each starting at the previous one's end, across all the starts and
  // stops below.
  std::thread source([&] {
    REFERENCE_TIME t = 0;
    while (streaming) {
      Feed(bytes, t, t + 1000000);
      t += 1000000;
    }
  });
  constexpr int kCaptures = 40;
  for (int i = 0; i < kCaptures; ++i) {
    std::vector<char> path = PathBuffer(Path("take" + std::to_string(i) + ".wav"));
    StartOrStop(path);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    StartOrStop(path);
  }
  // The flag must fall before the join, or the source would never return. The files are checked
  // only afterwards, because a failed ASSERT leaves the test at once and destroying a thread that
  // is still joinable ends the process.
  streaming = false;
  source.join();
  for (int i = 0; i < kCaptures; ++i) {
    const std::string file = ReadFile(Path("take" + std::to_string(i) + ".wav"));
    ASSERT_GE(file.size(), 44u) << i;
    const std::uint32_t data = capture_test::Le32(file, 40);
    EXPECT_EQ(file.size(), 44u + data) << i;
    EXPECT_EQ(capture_test::Le32(file, 4), data + 36u) << i;
    // Mode 2 writes whole frames of 4608 bytes, so a remainder would mean a frame cut by the stop.
    // A capture that got no complete frame passes with zero data.
    EXPECT_EQ(data % 4608u, 0u) << i;
  }
}

TEST_F(CaptureControlTest, TwoSimultaneousStartsCannotBothStart) {
  fe().SetAudioMode(1);
  for (int round = 0; round < 50; ++round) {
    std::atomic<int> ready{0};
    auto command = [&](int who) {
      std::vector<char> path = PathBuffer(Path("race" + std::to_string(who) + ".wav"));
      ++ready;
      // Each thread spins until both have arrived, so that the two commands are issued as close
      // together as possible.
      while (ready < 2) {
      }
      fe().StartOrStop(path.data(), nullptr);
    };
    std::thread a(command, 0), b(command, 1);
    a.join();
    b.join();
    // One command started a capture and the other stopped it.
    ASSERT_EQ(fe().captureFlag(), 0) << "round " << round;
  }
  const std::string log = LogText();
  std::size_t starts = 0, stops = 0;
  // Stepping one past each match keeps find from returning the same one again. Fifty rounds with
  // one start and one stop each must give 50 of both; two starts in one round would upset the
  // counts.
  for (std::size_t at = 0; (at = log.find("## Start", at)) != std::string::npos; ++at) ++starts;
  for (std::size_t at = 0; (at = log.find("## Stop", at)) != std::string::npos; ++at) ++stops;
  EXPECT_EQ(starts, 50u);
  EXPECT_EQ(stops, 50u);
}

}  // namespace

}  // namespace quillfen
