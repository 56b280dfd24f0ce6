// The filter streaming while every other thread that may enter it does: the source's streaming
// thread delivers buffers, a control thread starts and stops captures in all three modes with
// random bit rates, a graph thread pauses, runs and stops the graph, and a clock thread reads
// the filter's clock, asks for advises and moves the host's video time; and the capture's
// writer thread writes to a disk that stalls, now for a moment, now for long enough to fill
// the smallest queue, so the streaming thread waits for room while the others go on. The
// choices come from a
// seed (QUILLFEN_STRESS_SEED, else a fixed one), so a failing run can be repeated with it.
// Afterwards: every buffer the source delivered reached the sink unchanged and in order, every
// capture file is complete and valid, the clock never went back, and no object is left.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "dshow/object_count.h"
#include "filter/control_command.h"
#include "filter/mpa_capture_filter.h"
#include "tests/stress/host_process.h"
#include "tests/support/mpa_stream.h"
#include "tests/support/recording_sink.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/test_files.h"
#include "tests/support/test_graph.h"
#include "tools/graph/pcm_source_filter.h"

namespace quillfen {

namespace stress_test {

namespace {

constexpr long kBufferBytes = 3840;             // 20 ms of 48 kHz stereo
constexpr REFERENCE_TIME kBufferTime = 200000;  // in 100-ns units
constexpr int kSourceBuffers = 500;             // 10 s, delivered from the start at each run
constexpr int kControlRounds = 60;              // starts and stops

unsigned Seed() {
  const char* text = std::getenv("QUILLFEN_STRESS_SEED");
  return text != nullptr ? static_cast<unsigned>(std::strtoul(text, nullptr, 10)) : 20261224u;
}

// Noise that never repeats a buffer, so that each buffer of a file can be traced to its source.
std::vector<BYTE> SourceData(unsigned seed) {
  std::mt19937 random(seed);
  std::vector<BYTE> data(static_cast<std::size_t>(kBufferBytes) * kSourceBuffers);
  for (BYTE& b : data) b = static_cast<BYTE>(random());
  return data;
}

void Pause(std::mt19937& random, unsigned maxMilliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(random() % (maxMilliseconds + 1)));
}

class StreamingStress : public ::testing::Test {
 protected:
  void SetUp() override {
    seed_ = Seed();
    RecordProperty("seed", static_cast<int>(seed_));
    data_ = SourceData(seed_);
    for (int k = 0; k < kSourceBuffers; ++k) {
      bufferIndex_[std::string(data_.begin() + k * kBufferBytes,
                               data_.begin() + (k + 1) * kBufferBytes)] = k;
    }
  }

  // The buffer of the source whose bytes these are; -1 for none.
  int SourceBufferOf(const std::string& bytes) const {
    const auto found = bufferIndex_.find(bytes);
    return found == bufferIndex_.end() ? -1 : found->second;
  }

  // The problems of one finished capture file.
  std::string CaptureProblems(const std::string& path, long mode, long bitrateIndex) const {
    const std::string file = qf_test::ReadFile(path);
    if (mode == 0) {
      const qf_test::MpaStream stream = qf_test::ParseMpaStream(file);
      if (!stream.problem.empty()) return stream.problem;
      for (const qf_test::MpaFrame& frame : stream.frames) {
        if (frame.bitrateIndex != bitrateIndex) return "a frame at another bit rate";
      }
      return "";
    }
    std::uint32_t declared = 0;
    std::size_t onDisk = 0;
    const std::uint32_t rate = mode == 1 ? 48000 : 44100;
    // Against itself: the sizes and the format; the contents are checked below.
    std::string problem =
        WavProblems(file, rate, file.size() > 44 ? file.substr(44) : "", &declared, &onDisk);
    if (!problem.empty()) return problem;
    if (declared != onDisk) return "the header does not describe the whole file";
    if (mode == 1) {
      // The intake appends whole buffers as they came.
      for (std::size_t at = 44; at < file.size(); at += kBufferBytes) {
        if (SourceBufferOf(file.substr(at, kBufferBytes)) < 0) return "a buffer that was not sent";
      }
    } else if (declared % 4608 != 0) {
      return "not whole frames";
    }
    return "";
  }

  unsigned seed_ = 0;
  std::vector<BYTE> data_;
  std::map<std::string, int> bufferIndex_;
  qf_test::ScratchDir dir_;
};

TEST_F(StreamingStress, EveryThreadAtOnce) {
  SCOPED_TRACE("QUILLFEN_STRESS_SEED=" + std::to_string(seed_));
  const LONG objectsBefore = CModuleCounts::ObjectsActive();
  std::vector<std::string> problems;
  std::mutex problemsLock;
  auto report = [&](const std::string& problem) {
    std::lock_guard<std::mutex> lock(problemsLock);
    problems.push_back(problem);
  };
  int captures = 0;
  std::size_t capturedBytes = 0;  // in the files, beyond the WAV headers
  {
    qf_test::TestGraph driver;
    ASSERT_EQ(driver.Created(), S_OK);
    HRESULT hr = S_OK;
    // The stalling disk: the writer's gate pauses before some units. One capture's writer at a
    // time uses the generator, each started after the last one ended.
    std::mt19937 stallRandom(seed_ + 3);
    WriteBehindConfig writeBehind;
    writeBehind.spanMilliseconds = 0;  // the smallest queue: 64 KiB, 0.34 s of 48 kHz WAV
    writeBehind.gate = [&stallRandom] {
      const auto draw = stallRandom() % 96;
      if (draw == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(150 + stallRandom() % 250));
      } else if (draw < 8) {
        Pause(stallRandom, 10);
      }
    };
    CUnknown* object = CMpaCaptureFilter::CreateInstance(
        nullptr, &hr, [](DWORD) {}, std::move(writeBehind));
    ASSERT_EQ(hr, S_OK);
    auto* filter = static_cast<CMpaCaptureFilter*>(object);
    IBaseFilter* base = nullptr;
    ASSERT_EQ(object->NonDelegatingUnknown()->QueryInterface(IID_IBaseFilter,
                                                             reinterpret_cast<void**>(&base)),
              S_OK);
    IMediaEventSink* channel = nullptr;
    IReferenceClock* clock = nullptr;
    ASSERT_EQ(base->QueryInterface(IID_IMediaEventSink, reinterpret_cast<void**>(&channel)), S_OK);
    ASSERT_EQ(base->QueryInterface(IID_IReferenceClock, reinterpret_cast<void**>(&clock)), S_OK);

    PcmSourceConfig config;
    config.type = PcmMediaType(PcmWaveFormat(48000, 2, 16));
    config.data = data_;
    config.bufferBytes = kBufferBytes;
    config.bytesPerSecond = 192000;
    config.deliverWhilePaused = true;
    PcmSourceFilter* source = PcmSourceFilter::Create(config, &hr);
    ASSERT_NE(source, nullptr);
    qf_test::RecordingSink* sink =
        qf_test::RecordingSink::Create(qf_test::RecordingSinkConfig{}, &hr);
    ASSERT_NE(sink, nullptr);
    ASSERT_EQ(driver.AddFilter(source, L"source"), S_OK);
    ASSERT_EQ(driver.AddFilter(base, L"DVD Quillfen"), S_OK);
    ASSERT_EQ(driver.AddFilter(sink, L"sink"), S_OK);
    ASSERT_EQ(driver.Connect(source, 0, base, 0), S_OK);
    ASSERT_EQ(driver.Connect(base, 1, sink, 0), S_OK);
    ASSERT_EQ(driver.SetSyncSource(clock), S_OK);

    // After each stop of the graph nothing streams: what the source delivered in the session
    // that ended must be, buffer for buffer, what the sink holds.
    long checkedSessions = 0;
    auto checkSession = [&] {
      const std::vector<HRESULT> results = source->DeliveryResults();
      std::vector<int> accepted;
      for (std::size_t i = 0; i < results.size(); ++i) {
        if (results[i] == S_OK) accepted.push_back(static_cast<int>(i));
      }
      const std::vector<qf_test::ReceivedSample> samples = sink->Samples();
      sink->Clear();
      ++checkedSessions;
      if (samples.size() != accepted.size()) {
        report("session " + std::to_string(checkedSessions) + ": " +
               std::to_string(accepted.size()) + " buffers accepted, " +
               std::to_string(samples.size()) + " arrived");
        return;
      }
      for (std::size_t i = 0; i < samples.size(); ++i) {
        const qf_test::ReceivedSample& s = samples[i];
        const int k = accepted[i];
        const auto* expected = data_.data() + static_cast<std::ptrdiff_t>(k) * kBufferBytes;
        if (s.length != kBufferBytes || s.start != k * kBufferTime ||
            s.stop != (k + 1) * kBufferTime ||
            std::memcmp(s.data.data(), expected, static_cast<std::size_t>(kBufferBytes)) != 0) {
          report("session " + std::to_string(checkedSessions) + ": buffer " + std::to_string(k) +
                 " changed on its way");
          return;
        }
      }
    };

    std::atomic<bool> controlDone{false};
    // The clock thread takes the VideoClockBlock's address with a command 2 of its own, as a
    // host's video thread may. Command 2 also sets the bit rate, so it goes first: sent while
    // the control thread sets the bit rate of its next capture, it would change that capture.
    // The address stays the same for the filter's life, so the control thread's later
    // commands 2 must hand back the one the clock thread uses.
    std::atomic<VideoClockBlock*> sharedBlock{nullptr};
    std::thread control([&] {
      while (sharedBlock.load() == nullptr) std::this_thread::yield();
      std::mt19937 random(seed_);
      bool capturing = false;
      std::string path;
      long mode = 0;
      long bitrate = 11;
      for (int round = 0; round < kControlRounds; ++round) {
        Pause(random, 30);
        if (!capturing) {
          mode = static_cast<long>(random() % 3);
          bitrate = static_cast<long>(1 + random() % 14);
          channel->Notify(EventCode(ControlCommand::kSetAudioMode), mode, 0);
          void* block = nullptr;
          channel->Notify(EventCode(ControlCommand::kSetBitrate),
                          reinterpret_cast<LONG_PTR>(&block), bitrate);
          if (block != sharedBlock.load()) report("command 2 handed out another block");
          std::vector<char> buffer =
              qf_test::PathBuffer(dir_.File("take" + std::to_string(round) + ".mp2"));
          channel->Notify(EventCode(ControlCommand::kStartOrStop),
                          reinterpret_cast<LONG_PTR>(buffer.data()), 0);
          path = buffer.data();
          capturing = filter->FrontEnd().captureFlag() == 1;
          if (!capturing) report("capture " + path + " did not start");
          ++captures;
        } else {
          // Now and then a capture long enough for a stall to fill its queue.
          if (random() % 8 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(450));
          channel->Notify(EventCode(ControlCommand::kStartOrStop), 0, 0);
          capturing = false;
          const std::string problem = CaptureProblems(path, mode, bitrate);
          if (!problem.empty()) report(path + ": " + problem);
          const std::size_t size = qf_test::ReadFile(path).size();
          capturedBytes += mode == 0 ? size : size - 44;
        }
      }
      if (capturing) {
        channel->Notify(EventCode(ControlCommand::kStartOrStop), 0, 0);
        const std::string problem = CaptureProblems(path, mode, bitrate);
        if (!problem.empty()) report(path + ": " + problem);
      }
      controlDone = true;
    });
    std::thread graph([&] {
      std::mt19937 random(seed_ + 1);
      // The source's record of a session lasts until it streams again: check each once.
      bool streamed = false;
      while (!controlDone) {
        Pause(random, 15);
        switch (random() % 4) {
          case 0:
            driver.Stop();
            if (streamed) checkSession();
            streamed = false;
            break;
          case 1:
            driver.Pause();
            streamed = true;
            break;
          default:
            driver.Run();
            streamed = true;
            break;
        }
      }
      driver.Stop();
      if (streamed) checkSession();
    });
    std::thread clockUser([&] {
      std::mt19937 random(seed_ + 2);
      void* address = nullptr;
      channel->Notify(EventCode(ControlCommand::kSetBitrate), reinterpret_cast<LONG_PTR>(&address),
                      kDefaultBitrateIndex);
      auto* block = static_cast<VideoClockBlock*>(address);
      sharedBlock.store(block);
      REFERENCE_TIME last = 0;
      std::int64_t video = 0;
      HANDLE event = CreateEvent(nullptr, FALSE, FALSE, nullptr);
      while (!controlDone) {
        REFERENCE_TIME now = 0;
        if (FAILED(clock->GetTime(&now))) report("GetTime failed");
        if (now < last) report("the clock went back");
        last = now;
        video += static_cast<std::int64_t>(random() % 400000);
        block->videoTime.store(video);
        DWORD_PTR cookie = 0;
        if (clock->AdviseTime(now, 10000, reinterpret_cast<HEVENT>(event), &cookie) == S_OK) {
          clock->Unadvise(cookie);
        }
        Pause(random, 3);
      }
      CloseHandle(event);
    });
    control.join();
    graph.join();
    clockUser.join();
    EXPECT_GT(checkedSessions, 0);

    channel->Release();
    clock->Release();
    base->Release();
    sink->Release();
    source->Release();
  }
  EXPECT_GT(captures, 0);
  EXPECT_GT(capturedBytes, 0u) << "no capture received audio";
  for (const std::string& problem : problems) ADD_FAILURE() << problem;
  EXPECT_EQ(CModuleCounts::ObjectsActive(), objectsBefore);
}

}  // namespace

}  // namespace stress_test

}  // namespace quillfen
