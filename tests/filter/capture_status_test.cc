// The filter's IQuillfenCaptureStatus as a host sees it: how each capture ended (a normal stop,
// a missing folder, a full disk) in both kinds of file, what the file holds, the system's
// error; the path and its buffer; and polls from another thread while the capture writes.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "filter/quillfen_capture_status.h"
#include "filter_graph_fixture.h"
#include "tests/support/mpa_stream.h"

namespace quillfen {

namespace filter_test {
namespace {

QuillfenCaptureStatus StatusOf(const FilterRef& filter) {
  IQuillfenCaptureStatus* status = filter.Query<IQuillfenCaptureStatus>(IID_IQuillfenCaptureStatus);
  QuillfenCaptureStatus s{};
  s.origin = -1;
  EXPECT_EQ(status->GetCaptureStatus(&s), S_OK);
  status->Release();
  return s;
}

std::string PathOf(const FilterRef& filter) {
  IQuillfenCaptureStatus* status = filter.Query<IQuillfenCaptureStatus>(IID_IQuillfenCaptureStatus);
  std::vector<char> path(4096, 'x');
  DWORD length = 0;
  EXPECT_EQ(status->GetCapturePath(path.data(), static_cast<DWORD>(path.size()), &length), S_OK);
  status->Release();
  EXPECT_EQ(length, std::string(path.data()).size());
  return path.data();
}

struct EndingCase {
  const char* name;
  LONG mode;
  const char* output;  // in the scratch folder, or an absolute path
  LONG state;          // after the stop
  LONG systemError;
  const char* written;  // the path the status gives, in the scratch folder or absolute
};
void PrintTo(const EndingCase& c, std::ostream* os) { *os << c.name; }

const EndingCase kEndings[] = {
    {"MpegStopped", 0, "take.mp2", QUILLFEN_CAPTURE_FINISHED, 0, "take.mpa"},
    {"WavStopped", 1, "take.mp2", QUILLFEN_CAPTURE_FINISHED, 0, "take.wav"},
    {"MpegMissingFolder", 0, "none/take.mp2", QUILLFEN_CAPTURE_CREATE_FAILED, ENOENT,
     "none/take.mpa"},
    {"WavMissingFolder", 2, "none/take.mp2", QUILLFEN_CAPTURE_CREATE_FAILED, ENOENT,
     "none/take.wav"},
    // The Layer II stream meets the full disk at its first frame; the WAV file already with its
    // header, at the open.
    {"MpegDiskFull", 0, "/dev/full", QUILLFEN_CAPTURE_WRITE_FAILED, ENOSPC, "/dev/full"},
    {"WavDiskFull", 1, "/dev/full", QUILLFEN_CAPTURE_CREATE_FAILED, ENOSPC, "/dev/full"},
};

class CaptureStatusEnding : public ::testing::TestWithParam<EndingCase> {
 protected:
  ScratchDir dir_;
};

TEST_P(CaptureStatusEnding, SaysHowTheCaptureEnded) {
  const EndingCase& c = GetParam();
  const std::string output = c.output[0] == '/' ? c.output : dir_.File(c.output);
  const std::string written = c.written[0] == '/' ? c.written : dir_.File(c.written);
  if (output == "/dev/full" && !qf_test::FileExists(output)) GTEST_SKIP() << "no /dev/full";
  FilterGraph graph(SourceConfig(StereoTone(48000)));
  const FilterRef& filter = graph.filter();
  EXPECT_EQ(StatusOf(filter).state, QUILLFEN_CAPTURE_IDLE);
  EXPECT_EQ(PathOf(filter), "");

  ASSERT_EQ(filter.Command(ControlCommand::kSetAudioMode, c.mode), S_OK);
  std::vector<char> path = PathBuffer(output);
  ASSERT_EQ(filter.Command(ControlCommand::kStartOrStop, reinterpret_cast<LONG_PTR>(path.data())),
            S_OK);
  const bool started = c.state != QUILLFEN_CAPTURE_CREATE_FAILED;
  EXPECT_EQ(StatusOf(filter).state, started ? QUILLFEN_CAPTURE_CAPTURING : c.state);
  graph.RunToEnd();
  if (started) {
    ASSERT_EQ(filter->FrontEnd().captureFlag(), 1);  // runs on until its stop
    ASSERT_EQ(filter.Command(ControlCommand::kStartOrStop, 0), S_OK);
  }

  const QuillfenCaptureStatus s = StatusOf(filter);
  EXPECT_EQ(s.state, c.state);
  EXPECT_EQ(s.systemError, c.systemError);
  EXPECT_EQ(s.audioMode, c.mode);
  EXPECT_EQ(s.origin, QUILLFEN_ORIGIN_CONTROL_CHANNEL);
  EXPECT_EQ(PathOf(filter), written);
  if (c.state == QUILLFEN_CAPTURE_FINISHED) {
    const std::string file = ReadFile(written);
    EXPECT_EQ(s.bytes, static_cast<LONGLONG>(file.size()));
    if (c.mode == 0) {
      // 48000 pairs convert to 44100 samples: 38 whole frames.
      EXPECT_EQ(s.units, 38);
      EXPECT_EQ(qf_test::ParseMpaStream(file).frames.size(), 38u);
    } else {
      EXPECT_EQ(s.units, 48000);
      EXPECT_EQ(Le32(file, 40), 192000u);
    }
  } else {
    EXPECT_EQ(s.units, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Endings, CaptureStatusEnding, ::testing::ValuesIn(kEndings),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(CaptureStatus, ThePathComesWhenItFitsAndItsLengthAlways) {
  ScratchDir dir;
  FilterRef filter;
  std::vector<char> path = PathBuffer(dir.File("take.mp2"));
  ASSERT_EQ(filter.Command(ControlCommand::kStartOrStop, reinterpret_cast<LONG_PTR>(path.data())),
            S_OK);
  const std::string written = dir.File("take.mpa");
  const auto size = static_cast<DWORD>(written.size());
  IQuillfenCaptureStatus* status = filter.Query<IQuillfenCaptureStatus>(IID_IQuillfenCaptureStatus);
  DWORD length = 0;
  EXPECT_EQ(status->GetCapturePath(nullptr, 0, &length),
            HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(length, size);
  std::vector<char> buffer(written.size() + 1, '#');
  EXPECT_EQ(status->GetCapturePath(buffer.data(), size, &length),
            HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(buffer[0], '#');  // nothing written
  EXPECT_EQ(status->GetCapturePath(buffer.data(), size + 1, nullptr), S_OK);
  EXPECT_EQ(std::string(buffer.data()), written);
  EXPECT_EQ(status->GetCapturePath(nullptr, 5, &length), E_POINTER);
  EXPECT_EQ(status->GetCaptureStatus(nullptr), E_POINTER);
  status->Release();
  ASSERT_EQ(filter.Command(ControlCommand::kStartOrStop, 0), S_OK);
}

// A host (a property page) polls the status from its own thread while the capture writes: it
// sees the capture running and its file growing, never a count going back.
TEST(CaptureStatus, MayBeAskedFromAnyThreadWhileTheCaptureWrites) {
  ScratchDir dir;
  FilterGraph graph(SourceConfig(StereoTone(4 * 48000)));
  const FilterRef& filter = graph.filter();
  std::vector<char> path = PathBuffer(dir.File("polled.mp2"));
  ASSERT_EQ(filter.Command(ControlCommand::kStartOrStop, reinterpret_cast<LONG_PTR>(path.data())),
            S_OK);
  IQuillfenCaptureStatus* status = filter.Query<IQuillfenCaptureStatus>(IID_IQuillfenCaptureStatus);
  std::atomic<bool> polling{true};
  std::atomic<int> backwards{0};
  std::atomic<int> notCapturing{0};
  std::thread poller([&] {
    LONGLONG last = 0;
    while (polling) {
      QuillfenCaptureStatus s{};
      status->GetCaptureStatus(&s);
      if (s.state != QUILLFEN_CAPTURE_CAPTURING) ++notCapturing;
      if (s.units < last) ++backwards;
      last = s.units;
      char text[512];
      status->GetCapturePath(text, sizeof text, nullptr);
    }
  });
  graph.RunToEnd();
  polling = false;
  poller.join();
  status->Release();
  EXPECT_EQ(backwards, 0);
  EXPECT_EQ(notCapturing, 0);
  // The stop writes out what the capture's writer has not got to yet.
  ASSERT_EQ(filter.Command(ControlCommand::kStartOrStop, 0), S_OK);
  EXPECT_EQ(StatusOf(filter).state, QUILLFEN_CAPTURE_FINISHED);
  EXPECT_EQ(StatusOf(filter).units, 4 * 44100 / 1152);
}

}  // namespace
}  // namespace filter_test

}  // namespace quillfen
