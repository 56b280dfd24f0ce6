// The filter's IMediaEventSink::Notify: how it decodes the three commands of the control channel
// for the capture front end, and that every other code changes nothing.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "filter_test_support.h"

namespace quillfen {

namespace filter_test {
namespace {

// The commands build on each other: the audio mode set first decides the file written by the later
// start, and the log is compared as one exact string at the end, so reordering or adding a command
// changes the expected text.
TEST(ControlChannel, DecodesEachCommandsParameters) {
  ScratchDir dir;
  FilterRef filter;
  ASSERT_EQ(filter.AttachLog(dir.File("log.txt")), S_OK);

  // The mode travels in the first parameter; 77 fills the second and appears neither in the mode
  // read back nor in the log.
  EXPECT_EQ(filter.Command(ControlCommand::kSetAudioMode, kCaptureWav48, 77), S_OK);
  EXPECT_EQ(filter->FrontEnd().audioMode(), kCaptureWav48);

  // The first parameter is an out-pointer here: the filter stores its video clock's address in
  // block, while the second carries the bit rate index.
  void* block = nullptr;
  EXPECT_EQ(filter.Command(ControlCommand::kSetBitrate, reinterpret_cast<LONG_PTR>(&block), 9),
            S_OK);
  EXPECT_EQ(block, static_cast<const void*>(&filter->FrontEnd().videoClock()));
  EXPECT_EQ(filter->FrontEnd().outputBitrate(), 9);

  // The path needs a writable buffer because the start command rewrites it in place.
  std::vector<char> path = PathBuffer(dir.File("take.mp2"));
  std::int64_t startTime = -1;
  EXPECT_EQ(filter.Command(ControlCommand::kStartOrStop, reinterpret_cast<LONG_PTR>(path.data()),
                           reinterpret_cast<LONG_PTR>(&startTime)),
            S_OK);
  EXPECT_EQ(filter->FrontEnd().captureFlag(), 1);
  EXPECT_EQ(std::string(path.data()), dir.File("take.wav"));  // names the file written
  // A zero first parameter turns the same command into a stop.
  EXPECT_EQ(filter.Command(ControlCommand::kStartOrStop, 0, 0), S_OK);
  EXPECT_EQ(filter->FrontEnd().captureFlag(), 0);

  // The clock's address differs from run to run, so its expected log line is formatted from the
  // pointer just received.
  char pass[128];
  std::snprintf(pass, sizeof pass, "\nPass VideoClock:%p OutputBitrate:%d\n", block, 9);
  EXPECT_EQ(ReadFile(dir.File("log.txt")),
            std::string("Get Media event sink interface\n") + "\nAudioMode:1\n" +
                "Get Media event sink interface\n" + pass + "Get Media event sink interface\n" +
                "\n## Start capturing \n\n" + "Get Media event sink interface\n" +
                "\n## Stop capturing \n\n");
  const std::string file = ReadFile(dir.File("take.wav"));
  EXPECT_EQ(file.size(), 44u);  // no buffer arrived: an empty, finished 48 kHz WAV
  EXPECT_EQ(Le32(file, 24), 48000u);
}

TEST(ControlChannel, OtherEventCodesAnswerSOkAndChangeNothing) {
  ScratchDir dir;
  FilterRef filter;
  ASSERT_EQ(filter.AttachLog(dir.File("log.txt")), S_OK);
  IMediaEventSink* sink = filter.Query<IMediaEventSink>(IID_IMediaEventSink);
  // A usable path and an index of 7 make a wrongly accepted code visible: it would start a
  // capture, rewrite the buffer or move the bit rate from its default.
  std::vector<char> path = PathBuffer(dir.File("never.mp2"));
  for (long code : {0L, 4L, -1L, 100L, 0x7FFFFFFFL}) {
    EXPECT_EQ(sink->Notify(code, reinterpret_cast<LONG_PTR>(path.data()), 7), S_OK) << code;
  }
  sink->Release();
  EXPECT_EQ(filter->FrontEnd().captureFlag(), 0);
  EXPECT_EQ(filter->FrontEnd().audioMode(), kCaptureMpeg);
  EXPECT_EQ(filter->FrontEnd().outputBitrate(), kDefaultBitrateIndex);
  // One query served all five notifications, hence a single line.
  EXPECT_EQ(ReadFile(dir.File("log.txt")), "Get Media event sink interface\n");
  EXPECT_STREQ(path.data(), dir.File("never.mp2").c_str());
}

}  // namespace
}  // namespace filter_test

}  // namespace quillfen
