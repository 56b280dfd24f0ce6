// The capture's file written behind the streaming thread, its writer held at a gate as a
// stalled disk holds it: the intake goes on meanwhile, the stop and the release write out
// everything queued before the file is finished (which is then what an undisturbed capture
// writes), a full queue makes the intake wait and go on again without losing anything, and a
// write that fails while units are queued ends the file at its last whole unit. Then the sink
// alone: the span its queue holds, a second stall logged again, a queue that cannot be had.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "capture/write_behind_file.h"
#include "capture_fixture.h"
#include "tests/support/mpa_stream.h"
#include "tests/support/writer_gate.h"

namespace quillfen {

namespace {

using capture_test::CaptureFixture;
using capture_test::FileExists;
using capture_test::FileSizeLimit;
using capture_test::PairsToBytes;
using capture_test::ReadFile;
using capture_test::StereoTone;

constexpr int kBufferPairs = 960;               // 20 ms at 48 kHz
constexpr REFERENCE_TIME kBufferTime = 200000;  // the same in 100-ns units
constexpr int kBuffers = 150;                   // 3 s

// Polls `done` until it holds; false when it has not after a minute (the test then fails
// instead of hanging). For outcomes that come for certain, not for a time to pass.
bool Eventually(const std::function<bool()>& done) {
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!done()) {
    if (std::chrono::steady_clock::now() > giveUp) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

int CountOf(const std::string& text, const std::string& part) {
  int count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

class WriteBehindTest : public CaptureFixture {
 protected:
  // The fixture's front end, whose writer is never held, captures `buffers` buffers in `mode`
  // into `name`; returns the file.
  std::string CaptureUndisturbed(LONG mode, const std::string& name, int buffers) {
    fe().SetAudioMode(mode);
    std::vector<char> path = PathBuffer(Path(name));
    StartOrStop(path);
    FeedBuffers(0, buffers);
    StartOrStop(path);
    return ReadFile(path.data());
  }

  // From here on a front end whose writer passes gate_ before each unit, with a queue of
  // `spanMilliseconds` of audio.
  void UseGatedFrontEnd(std::uint32_t spanMilliseconds = kWriteBehindSpanMilliseconds) {
    frontEnd_.reset();
    WriteBehindConfig config;
    config.spanMilliseconds = spanMilliseconds;
    config.gate = gate_.Gate();
    frontEnd_ = std::make_unique<CaptureFrontEnd>(log_, clock_, sleeper_.Sleeper(),
                                                  AllocateNamedBuffer, kWavMaxDataBytes, config);
  }

  // Buffers `first` to `first + count - 1` of the input, with their times.
  void FeedBuffers(int first, int count) {
    for (int k = first; k < first + count; ++k) {
      const auto* data = input_.data() + static_cast<std::size_t>(k) * kBufferPairs * 4;
      fe().Transform(
          capture_test::View(data, kBufferPairs * 4, k * kBufferTime, (k + 1) * kBufferTime));
    }
  }

  // Two tones; room for two runs of kBuffers.
  const std::vector<std::uint8_t> input_ = PairsToBytes(StereoTone(2 * kBuffers * kBufferPairs));
  qf_test::WriterGate gate_;
};

struct HeldCase {
  const char* name;
  LONG mode;
  bool release;  // the front end goes (as with the filter's last release) instead of a stop
};
void PrintTo(const HeldCase& c, std::ostream* os) { *os << c.name; }

constexpr HeldCase kHeldCases[] = {
    {"MpegStopped", kCaptureMpeg, false},   {"Wav48Stopped", kCaptureWav48, false},
    {"Wav44Stopped", kCaptureWav44, false}, {"MpegReleased", kCaptureMpeg, true},
    {"Wav48Released", kCaptureWav48, true}, {"Wav44Released", kCaptureWav44, true},
};

class HeldDisk : public WriteBehindTest, public ::testing::WithParamInterface<HeldCase> {};

TEST_P(HeldDisk, TheIntakeGoesOnAndTheEndWritesEverythingOut) {
  const HeldCase& c = GetParam();
  const std::string reference = CaptureUndisturbed(c.mode, "reference.mp2", kBuffers);
  ASSERT_GT(reference.size(), 44u);

  UseGatedFrontEnd();
  fe().SetAudioMode(c.mode);
  std::vector<char> path = PathBuffer(Path("take.mp2"));
  StartOrStop(path);
  ASSERT_EQ(fe().captureFlag(), 1);
  // Every buffer is taken in on this thread while the writer cannot write: none waits for it.
  FeedBuffers(0, kBuffers);
  gate_.WaitUntilHeld();
  EXPECT_EQ(fe().status().Read().units, 0u) << "nothing has reached the disk";

  std::atomic<bool> ended{false};
  std::thread end([&] {
    if (c.release) {
      frontEnd_.reset();
    } else {
      StartOrStop(path);
    }
    ended = true;
  });
  EXPECT_FALSE(ended) << "the capture ended before its queue was written";
  gate_.Open();
  end.join();
  EXPECT_EQ(ReadFile(path.data()), reference) << "not what the undisturbed capture wrote";
  if (!c.release) {
    EXPECT_EQ(fe().status().Read().state, CaptureState::kFinished);
    EXPECT_EQ(fe().status().Read().bytes, reference.size());
  }
  EXPECT_EQ(LogText().find(kQueueFullMessage), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Cases, HeldDisk, ::testing::ValuesIn(kHeldCases),
                         [](const auto& test) { return std::string(test.param.name); });

// The smallest queue (64 KiB: 17 buffers of 20 ms) while the disk is held: the intake waits
// with the buffer it has, logs it once, and goes on when the disk does.
TEST_F(WriteBehindTest, AFullQueueMakesTheIntakeWaitAndGoOnLosingNothing) {
  const std::string reference = CaptureUndisturbed(kCaptureWav48, "reference.wav", kBuffers);
  UseGatedFrontEnd(0);
  fe().SetAudioMode(kCaptureWav48);
  std::vector<char> path = PathBuffer(Path("take.wav"));
  StartOrStop(path);
  std::atomic<int> taken{0};
  std::thread source([&] {
    for (int k = 0; k < kBuffers; ++k) {
      FeedBuffers(k, 1);
      ++taken;
    }
  });
  ASSERT_TRUE(Eventually([&] { return LogText().find(kQueueFullMessage) != std::string::npos; }));
  // The message comes before the wait, and the wait lasts while the gate is closed.
  EXPECT_LT(taken.load(), kBuffers);
  EXPECT_GE(taken.load(), 16);
  EXPECT_EQ(CountOf(LogText(), kQueueFullMessage), 1);
  gate_.Open();
  source.join();
  StartOrStop(path);
  EXPECT_EQ(ReadFile(path.data()), reference);
}

struct FailureCase {
  const char* name;
  LONG mode;
  rlim_t fullAt;  // inside a frame, or a pair
  const char* message;
};
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

constexpr FailureCase kFailureCases[] = {
    {"Mpeg", kCaptureMpeg, 50001, "Could not write output mp2 file \n"},
    {"Wav44", kCaptureWav44, 100003, "Could not write output wav file \n"},
};

class FailedWrite : public WriteBehindTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FailedWrite, WhileUnitsAreQueuedEndsTheFileAtItsLastWholeUnit) {
  const FailureCase& c = GetParam();
  const std::string reference = CaptureUndisturbed(c.mode, "reference.mp2", kBuffers);
  ASSERT_GT(reference.size(), c.fullAt);
  UseGatedFrontEnd();
  fe().SetAudioMode(c.mode);
  std::vector<char> path = PathBuffer(Path("take.mp2"));
  StartOrStop(path);
  FeedBuffers(0, kBuffers);
  gate_.WaitUntilHeld();
  {
    // The disk fills (for the log too, which is far below the limit and gets the one message)
    // before any of the queue is written.
    FileSizeLimit limit(c.fullAt);
    gate_.Open();
    ASSERT_TRUE(
        Eventually([&] { return fe().status().Read().state == CaptureState::kWriteFailed; }));
    FeedBuffers(kBuffers, kBuffers);  // passed through, and not queued for a file that is done
    StartOrStop(path);
  }
  const std::string file = ReadFile(path.data());
  const std::size_t header = c.mode == kCaptureMpeg ? 0 : 44;
  ASSERT_LE(file.size(), c.fullAt);
  ASSERT_GE(file.size(), header);
  EXPECT_TRUE(file.substr(header) == reference.substr(header, file.size() - header))
      << "the units differ from the undisturbed capture's";
  const CaptureStatus status = fe().status().Read();
  EXPECT_EQ(status.state, CaptureState::kWriteFailed);
  EXPECT_EQ(status.systemError, EFBIG);
  EXPECT_EQ(status.bytes, file.size());
  if (c.mode == kCaptureMpeg) {
    const qf_test::MpaStream stream = qf_test::ParseMpaStream(file);
    EXPECT_EQ(stream.problem, "");
    EXPECT_EQ(status.units, stream.frames.size());
    EXPECT_GT(file.size() + 732, c.fullAt) << "more than the last frame was lost";
  } else {
    const qf_test::WavCaptureView view = qf_test::ReadWavCapture(file);
    EXPECT_EQ(view.problem, "");
    EXPECT_EQ(view.declaredBytes, file.size() - 44);
    EXPECT_EQ(status.units, view.declaredBytes / 4);
    EXPECT_GT(file.size() + 4, c.fullAt) << "more than the last pair was lost";
  }
  EXPECT_EQ(CountOf(LogText(), c.message), 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, FailedWrite, ::testing::ValuesIn(kFailureCases),
                         [](const auto& test) { return std::string(test.param.name); });

// The sink alone, over a scratch folder, its log and its status board.
class WriteBehindSinkTest : public capture_test::LoggedScratchTest {
 protected:
  CaptureStatusBoard status_;
  qf_test::WriterGate gate_;
};

struct SpanCase {
  const char* name;
  CaptureFileFormat format;
  std::size_t unitBytes;  // the units of 10 s as they come: Layer II frames, 20 ms buffers
  std::size_t units;
};
void PrintTo(const SpanCase& c, std::ostream* os) { *os << c.name; }

const SpanCase kSpanCases[] = {
    {"Mpeg32", MpegCaptureFormat(1), 105, 383},
    {"Mpeg224", MpegCaptureFormat(11), 732, 383},
    {"Mpeg384", MpegCaptureFormat(14), 1254, 383},
    {"Wav48", WavCaptureFormat(kCaptureWav48), 3840, 500},
    {"Wav44", WavCaptureFormat(kCaptureWav44), 4608, 383},
};

class QueueSpan : public WriteBehindSinkTest, public ::testing::WithParamInterface<SpanCase> {};

TEST_P(QueueSpan, HoldsTenSecondsOfTheCapturesUnits) {
  const SpanCase& c = GetParam();
  WriteBehindFile sink(log_, status_);
  EXPECT_EQ(sink.queueCapacity(), 0u);
  std::vector<char> path = capture_test::PathBuffer(dir_.File("take.mp2"));
  ASSERT_TRUE(sink.Open(path.data(), c.format));
  // Each unit takes its bytes and its 4-byte length.
  EXPECT_GE(sink.queueCapacity(), c.units * (c.unitBytes + 4));
  EXPECT_LT(sink.queueCapacity(), 2 * c.units * (c.unitBytes + 4) + kMaxPieceBytes);
  sink.Finish();
  EXPECT_EQ(sink.queueCapacity(), 0u) << "the queue lives as long as the capture";
}

INSTANTIATE_TEST_SUITE_P(Kinds, QueueSpan, ::testing::ValuesIn(kSpanCases),
                         [](const auto& test) { return std::string(test.param.name); });

// A disk that crawls keeps the queue full, and the intake waits for every unit it hands over:
// that is one stall, logged once. It ends when the writer has caught up; the next is logged
// again.
TEST_F(WriteBehindSinkTest, EachStallIsLoggedOnce) {
  WriteBehindConfig config;
  config.spanMilliseconds = 0;
  config.gate = gate_.Gate();
  WriteBehindFile sink(log_, status_, config);
  std::vector<char> path = capture_test::PathBuffer(dir_.File("take.wav"));
  ASSERT_TRUE(sink.Open(path.data(), WavCaptureFormat(kCaptureWav48)));
  const std::vector<std::uint8_t> unit(3840, 0x5A);
  const std::size_t record = unit.size() + 4;
  const int fit = static_cast<int>(sink.queueCapacity() / record);  // the held one included
  auto full = [&] { return sink.queuedBytes() + record > sink.queueCapacity(); };
  constexpr int kCrawl = 5;  // units the crawling disk writes while the intake waits
  int written = 0;
  std::thread source([&] {
    for (int n = 0; n < fit + kCrawl; ++n) sink.Append(unit.data(), unit.size());
  });
  ASSERT_TRUE(Eventually([&] { return CountOf(LogText(), kQueueFullMessage) == 1; }));
  for (int n = 1; n <= kCrawl; ++n) {
    gate_.Allow(1);
    gate_.WaitUntilHeld(++written);
    ASSERT_TRUE(Eventually(full)) << "the intake did not fill the room the writer made";
  }
  source.join();
  EXPECT_EQ(CountOf(LogText(), kQueueFullMessage), 1) << "once per stall";

  // The writer catches up; the queue is empty, and the stall over.
  gate_.Open();
  ASSERT_TRUE(Eventually([&] { return sink.queuedBytes() == 0; }));
  gate_.Close();
  source = std::thread([&] {
    for (int n = 0; n < fit + 1; ++n) sink.Append(unit.data(), unit.size());
  });
  ASSERT_TRUE(Eventually([&] { return CountOf(LogText(), kQueueFullMessage) == 2; }));
  gate_.Open();
  source.join();
  sink.Finish();
  const std::size_t units = static_cast<std::size_t>(2 * fit + kCrawl + 1);
  EXPECT_EQ(ReadFile(path.data()).substr(44), std::string(units * unit.size(), '\x5A'));
  EXPECT_EQ(CountOf(LogText(), kQueueFullMessage), 2);
}

// No memory for the queue: the capture cannot start, and nothing is made.
TEST_F(WriteBehindSinkTest, WithoutItsQueueNoFileIsMade) {
  for (const char* refused : {"output_queue", "output_unit"}) {
    SCOPED_TRACE(refused);
    static const char* failing = nullptr;
    failing = refused;
    auto allocate = [](std::size_t size, const char* name) -> void* {
      return std::string(name) == failing ? nullptr : AllocateNamedBuffer(size, name);
    };
    WriteBehindFile sink(log_, status_, {}, allocate);
    std::vector<char> path = capture_test::PathBuffer(dir_.File("take.mp2"));
    EXPECT_FALSE(sink.Open(path.data(), MpegCaptureFormat()));
    EXPECT_FALSE(sink.isOpen());
    EXPECT_FALSE(FileExists(dir_.File("take.mpa")));
    const CaptureStatus status = status_.Read();
    EXPECT_EQ(status.state, CaptureState::kCreateFailed);
    EXPECT_EQ(status.systemError, 0);
    sink.Append(reinterpret_cast<const std::uint8_t*>("abcd"), 4);  // nothing happens
    sink.Finish();
  }
  EXPECT_EQ(CountOf(LogText(), kQueueAllocFailedMessage), 2);
}

}  // namespace

}  // namespace quillfen
