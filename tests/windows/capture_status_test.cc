// The filter's capture status in the platform's graph, as a Windows host asks it: a capture
// stopped normally in both kinds of file says what its file holds, and a start into a folder
// that is not there says so with the system's own error code.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "filter/quillfen_capture_status.h"
#include "tests/windows/quillfen_chain.h"
#include "tests/windows/wine_test_files.h"

namespace quillfen {

namespace wine_test {

namespace {

// The status and the path the filter of `chain` gives now.
QuillfenCaptureStatus StatusOf(const QuillfenChain& chain, std::string* path) {
  QuillfenCaptureStatus status{};
  IQuillfenCaptureStatus* query = nullptr;
  EXPECT_EQ(
      chain.Filter()->QueryInterface(IID_IQuillfenCaptureStatus, reinterpret_cast<void**>(&query)),
      S_OK);
  if (query == nullptr) return status;
  EXPECT_EQ(query->GetCaptureStatus(&status), S_OK);
  char text[MAX_PATH + 1] = {};
  DWORD length = 0;
  EXPECT_EQ(query->GetCapturePath(text, sizeof text, &length), S_OK);
  query->Release();
  *path = text;
  return status;
}

struct KindCase {
  const char* name;
  LONG mode;
  const char* written;  // the file the start makes of "take.mp2"
  LONGLONG units;       // of 1 s of audio: whole frames, or pairs
};
void PrintTo(const KindCase& c, std::ostream* os) { *os << c.name; }

class CaptureStatusTest : public ::testing::TestWithParam<KindCase> {};

TEST_P(CaptureStatusTest, AStoppedCaptureSaysWhatItsFileHolds) {
  const KindCase& c = GetParam();
  const PcmSourceConfig sent = CountingSource(48000, 1.0, 19200);
  QuillfenChain chain(sent);
  ASSERT_EQ(chain.Built(), S_OK);
  ScratchFolder folder;
  ASSERT_FALSE(folder.Path().empty());
  std::vector<char> path = folder.PathBuffer("take.mp2");
  ASSERT_EQ(chain.Command(ControlCommand::kSetAudioMode, c.mode, 0), S_OK);
  ASSERT_EQ(chain.StartCapture(path), S_OK);
  std::string reported;
  EXPECT_EQ(StatusOf(chain, &reported).state, QUILLFEN_CAPTURE_CAPTURING);
  ASSERT_EQ(chain.Graph().Run(), S_OK);
  ASSERT_EQ(chain.WaitUntilStreamed(), S_OK) << chain.Progress();
  ASSERT_EQ(chain.Graph().Stop(), S_OK);
  ASSERT_EQ(chain.StopCapture(), S_OK);

  const QuillfenCaptureStatus status = StatusOf(chain, &reported);
  EXPECT_EQ(status.state, QUILLFEN_CAPTURE_FINISHED);
  EXPECT_EQ(status.audioMode, c.mode);
  EXPECT_EQ(status.systemError, 0);
  EXPECT_EQ(status.units, c.units);
  EXPECT_EQ(reported, folder.Path() + c.written);
  EXPECT_EQ(status.bytes, static_cast<LONGLONG>(ReadWholeFile(reported).size()));
}

// 48000 pairs make 38 frames of 1152 converted samples (44100 of them).
INSTANTIATE_TEST_SUITE_P(Kinds, CaptureStatusTest,
                         ::testing::Values(KindCase{"Mpeg", 0, "take.mpa", 38},
                                           KindCase{"Wav", 1, "take.wav", 48000}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(CaptureStatusTest, AStartIntoAMissingFolderSaysPathNotFound) {
  QuillfenChain chain(CountingSource(48000, 0.1, 4800));
  ASSERT_EQ(chain.Built(), S_OK);
  ScratchFolder folder;
  ASSERT_FALSE(folder.Path().empty());
  for (LONG mode : {0, 1}) {
    SCOPED_TRACE(mode);
    std::vector<char> path = folder.PathBuffer("none\\take.mp2");
    ASSERT_EQ(chain.Command(ControlCommand::kSetAudioMode, mode, 0), S_OK);
    ASSERT_EQ(chain.StartCapture(path), S_OK);  // S_OK all the same
    std::string reported;
    const QuillfenCaptureStatus status = StatusOf(chain, &reported);
    EXPECT_EQ(status.state, QUILLFEN_CAPTURE_CREATE_FAILED);
    EXPECT_EQ(status.systemError, static_cast<LONG>(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(reported, std::string(path.data()));
  }
}

}  // namespace

}  // namespace wine_test

}  // namespace quillfen
