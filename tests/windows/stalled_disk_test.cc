// A capture whose disk stalls, in the platform's graph: the output is a named pipe that nobody
// reads until the source has delivered its last buffer, so after the few frames the pipe's
// buffer takes every write of the filter waits. The graph streams to its end all the same; the
// stop, with the pipe read at last, returns once everything queued is written, and what came
// through the pipe is what a capture into a file writes.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "filter/quillfen_capture_status.h"
#include "tests/support/mpa_stream.h"
#include "tests/windows/quillfen_chain.h"
#include "tests/windows/wine_test_files.h"

namespace quillfen {

namespace wine_test {

namespace {

constexpr long kBufferBytes = 3840;  // 20 ms at 48 kHz
constexpr DWORD kPipeBufferBytes = 4096;

QuillfenCaptureStatus StatusOf(const QuillfenChain& chain) {
  QuillfenCaptureStatus status{};
  IQuillfenCaptureStatus* query = nullptr;
  if (SUCCEEDED(chain.Filter()->QueryInterface(IID_IQuillfenCaptureStatus,
                                               reinterpret_cast<void**>(&query)))) {
    query->GetCaptureStatus(&status);
    query->Release();
  }
  return status;
}

// An MPEG capture of all of `sent` into `path`, the graph run to its end and stopped first.
HRESULT CaptureAll(QuillfenChain& chain, std::vector<char>& path) {
  HRESULT hr = chain.Command(ControlCommand::kSetAudioMode, 0, 0);
  if (SUCCEEDED(hr)) hr = chain.StartCapture(path);
  if (SUCCEEDED(hr)) hr = chain.Graph().Run();
  if (SUCCEEDED(hr)) hr = chain.WaitUntilStreamed();
  if (SUCCEEDED(hr)) hr = chain.Graph().Stop();
  if (SUCCEEDED(hr)) hr = chain.StopCapture();
  return hr;
}

TEST(StalledDiskTest, TheGraphStreamsOnAndTheStopWritesEverythingOut) {
  const PcmSourceConfig sent = CountingSource(48000, 3.0, kBufferBytes);
  ScratchFolder folder;
  ASSERT_FALSE(folder.Path().empty());
  std::vector<char> filePath = folder.PathBuffer("reference.mp2");
  {
    QuillfenChain chain(sent);
    ASSERT_EQ(chain.Built(), S_OK);
    ASSERT_EQ(CaptureAll(chain, filePath), S_OK) << chain.Progress();
  }
  const std::string reference = ReadWholeFile(filePath.data());
  const qf_test::MpaStream frames = qf_test::ParseMpaStream(reference);
  ASSERT_EQ(frames.problem, "");
  ASSERT_GT(reference.size(), 8 * kPipeBufferBytes);

  // The filter names its file ".mpa", so the pipe is made under that name.
  const std::string name =
      "\\\\.\\pipe\\quillfen-stall-" + std::to_string(GetCurrentProcessId()) + ".mpa";
  const HANDLE pipe =
      CreateNamedPipeA(name.c_str(), PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1,
                       kPipeBufferBytes, kPipeBufferBytes, 0, nullptr);
  ASSERT_NE(pipe, INVALID_HANDLE_VALUE) << GetLastError();
  QuillfenChain chain(sent);
  ASSERT_EQ(chain.Built(), S_OK);
  std::vector<char> pipePath(name.begin(), name.end() - 4);
  for (char c : std::string(".mp2")) pipePath.push_back(c);
  pipePath.push_back('\0');
  ASSERT_EQ(chain.Command(ControlCommand::kSetAudioMode, 0, 0), S_OK);
  ASSERT_EQ(chain.StartCapture(pipePath), S_OK);
  ASSERT_EQ(StatusOf(chain).state, QUILLFEN_CAPTURE_CAPTURING);
  ASSERT_EQ(std::string(pipePath.data()), name);
  const bool connected = ConnectNamedPipe(pipe, nullptr) || GetLastError() == ERROR_PIPE_CONNECTED;

  ASSERT_EQ(chain.Graph().Run(), S_OK);
  // Every buffer goes through the graph while the pipe is not read.
  const HRESULT streamed = chain.WaitUntilStreamed();
  const LONGLONG unitsWhileStalled = StatusOf(chain).units;
  // Read at last: the disk comes back.
  std::string received;
  std::thread reader([&] {
    char bytes[8192];
    DWORD got = 0;
    while (ReadFile(pipe, bytes, sizeof bytes, &got, nullptr) && got > 0)
      received.append(bytes, got);
  });
  EXPECT_EQ(chain.Graph().Stop(), S_OK);
  EXPECT_EQ(chain.StopCapture(), S_OK);  // returns with everything queued written
  reader.join();                         // the pipe ends when the filter closes it
  CloseHandle(pipe);

  EXPECT_TRUE(connected);
  ASSERT_EQ(streamed, S_OK) << "the graph was held up by the stalled disk: " << chain.Progress();
  EXPECT_EQ(CompareWithSource(chain.Grabbed().Buffers(), sent), "");
  EXPECT_LT(unitsWhileStalled, 10) << "the pipe took more than its buffer";
  EXPECT_TRUE(received == reference)
      << "what came through is not what a file capture holds: " << received.size() << " bytes, not "
      << reference.size();
  const QuillfenCaptureStatus status = StatusOf(chain);
  EXPECT_EQ(status.state, QUILLFEN_CAPTURE_FINISHED);
  EXPECT_EQ(status.units, static_cast<LONGLONG>(frames.frames.size()));
}

}  // namespace

}  // namespace wine_test

}  // namespace quillfen
