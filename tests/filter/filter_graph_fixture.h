// The source -> filter -> sink graph that most filter tests run, and the PCM it carries.
#ifndef QUILLFEN_TESTS_FILTER_FILTER_GRAPH_FIXTURE_H_
#define QUILLFEN_TESTS_FILTER_FILTER_GRAPH_FIXTURE_H_

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "filter_test_support.h"
#include "tests/support/recording_sink.h"
#include "tests/support/test_graph.h"
#include "tools/graph/pcm_source_filter.h"

namespace quillfen {

namespace filter_test {

using qf_test::ReceivedSample;
using qf_test::RecordingSink;
using qf_test::RecordingSinkConfig;
using qf_test::TestGraph;

// The PCM type of a connection with a format block of `blockBytes` bytes (at most 18 carry
// the WAVEFORMATEX) and format type `formatType`.
inline CMediaType WaveType(const WAVEFORMATEX& wave, ULONG blockBytes = sizeof(WAVEFORMATEX),
                           const GUID& formatType = FORMAT_WaveFormatEx) {
  CMediaType type = PcmMediaType(wave);
  std::vector<BYTE> block(blockBytes, 0);
  std::memcpy(block.data(), &wave, std::min<std::size_t>(blockBytes, sizeof wave));
  EXPECT_TRUE(type.SetFormat(block.data(), blockBytes));
  type.SetFormatType(&formatType);
  return type;
}

// Buffers of 20 ms of 48 kHz 16-bit stereo: their times are whole 100-ns values.
constexpr long kBufferBytes = 3840;
constexpr REFERENCE_TIME kBufferTime = 200000;

inline PcmSourceConfig SourceConfig(std::vector<BYTE> data, bool timeStamps = true,
                                    const WAVEFORMATEX& wave = PcmWaveFormat(48000, 2, 16)) {
  PcmSourceConfig config;
  config.type = PcmMediaType(wave);
  config.data = std::move(data);
  config.bufferBytes = kBufferBytes;
  config.timeStamps = timeStamps;
  // Times from 1.5 s, as a graph that has run a while gives them; 48 kHz stereo 16-bit.
  config.firstStart = 15000000;
  config.bytesPerSecond = 192000;
  return config;
}

// PCM source -> filter -> recording sink in a graph. Destroyed, it stops the graph and lets
// every reference go.
class FilterGraph {
 public:
  // `connectOutput` false leaves the filter's output pin unconnected. `logPath` non-empty
  // attaches a log to the filter before anything else. `sleeper` spends the filter's stop waits;
  // `writeBehind` gives its captures' writers their queue and gate.
  explicit FilterGraph(PcmSourceConfig config, bool connectOutput = true,
                       const std::string& logPath = "", RecordingSinkConfig sinkConfig = {},
                       StopSleeper sleeper = SleepOnCallingThread,
                       WriteBehindConfig writeBehind = {})
      : filter_(std::move(sleeper), std::move(writeBehind)) {
    HRESULT hr = S_OK;
    EXPECT_EQ(driver_.Created(), S_OK);
    if (!logPath.empty()) {
      EXPECT_EQ(filter_.AttachLog(logPath), S_OK);
    }
    source_ = PcmSourceFilter::Create(std::move(config), &hr);
    EXPECT_EQ(hr, S_OK);
    sink_ = RecordingSink::Create(std::move(sinkConfig), &hr);
    EXPECT_EQ(hr, S_OK);
    EXPECT_EQ(driver_.AddFilter(source_, L"PCM source"), S_OK);
    EXPECT_EQ(driver_.AddFilter(filter_.base(), L"DVD Quillfen"), S_OK);
    EXPECT_EQ(driver_.AddFilter(sink_, L"Recording sink"), S_OK);
    EXPECT_EQ(driver_.Connect(source_, 0, filter_.base(), 0), S_OK);
    if (connectOutput) {
      EXPECT_EQ(driver_.Connect(filter_.base(), 1, sink_, 0), S_OK);
    }
  }
  ~FilterGraph() {
    driver_.Stop();
    sink_->Release();
    source_->Release();
  }

  // Runs the graph until the source has delivered everything, then stops it.
  void RunToEnd() {
    ASSERT_EQ(driver_.Run(), S_OK);
    ASSERT_TRUE(source_->WaitUntilDone(10000));
    ASSERT_EQ(driver_.Stop(), S_OK);
  }

  TestGraph& driver() { return driver_; }
  const FilterRef& filter() const { return filter_; }
  FilterRef& filter() { return filter_; }
  PcmSourceFilter* source() const { return source_; }
  RecordingSink* sink() const { return sink_; }

 private:
  // Declared first, destroyed last: it holds the filters' final references.
  TestGraph driver_;
  FilterRef filter_;
  PcmSourceFilter* source_ = nullptr;
  RecordingSink* sink_ = nullptr;
};

}  // namespace filter_test

}  // namespace quillfen

#endif  // QUILLFEN_TESTS_FILTER_FILTER_GRAPH_FIXTURE_H_
