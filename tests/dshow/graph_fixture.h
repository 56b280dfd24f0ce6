// A source -> in-place test filter -> recording sink graph, built per test, with the module's
// object count checked after everything is released.
#ifndef QUILLFEN_TESTS_DSHOW_GRAPH_FIXTURE_H_
#define QUILLFEN_TESTS_DSHOW_GRAPH_FIXTURE_H_

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "dshow/object_count.h"
#include "tests/dshow/test_in_place_filter.h"
#include "tests/support/recording_sink.h"
#include "tests/support/test_graph.h"
#include "tools/graph/pcm_source_filter.h"

namespace quillfen {

using qf_test::ReceivedSample;
using qf_test::RecordingSink;
using qf_test::RecordingSinkConfig;
using qf_test::SegmentNotice;
using qf_test::TestGraph;

inline constexpr DWORD kWaitMs = 10000;

// `count` bytes of a pattern that shows misplaced or repeated bytes.
inline std::vector<BYTE> PatternBytes(std::size_t count) {
  std::vector<BYTE> bytes(count);
  for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<BYTE>((i * 7 + i / 251) & 0xFF);
  return bytes;
}

class GraphTest : public ::testing::Test {
 protected:
  void SetUp() override { baseObjects_ = CModuleCounts::ObjectsActive(); }

  void TearDown() override {
    graph_.reset();
    if (source_ != nullptr) source_->Release();
    if (filter_ != nullptr) filter_->Release();
    if (sink_ != nullptr) sink_->Release();
    source_ = nullptr;
    filter_ = nullptr;
    sink_ = nullptr;
    EXPECT_EQ(CModuleCounts::ObjectsActive(), baseObjects_) << "objects left alive";
  }

  static PcmSourceConfig SourceConfig(std::size_t bytes, long bufferBytes, bool timeStamps) {
    PcmSourceConfig config;
    config.type = PcmMediaType(PcmWaveFormat(48000, 2, 16));
    config.data = PatternBytes(bytes);
    config.bufferBytes = bufferBytes;
    config.timeStamps = timeStamps;
    return config;
  }

  // Creates the three filters and adds them to a new graph; connects nothing.
  void Build(PcmSourceConfig source, RecordingSinkConfig sink = {}, bool modifiesData = true) {
    HRESULT hr = S_OK;
    source_ = PcmSourceFilter::Create(std::move(source), &hr);
    ASSERT_EQ(hr, S_OK);
    filter_ = TestInPlaceFilter::Create(nullptr, &hr, modifiesData);
    ASSERT_EQ(hr, S_OK);
    ASSERT_NE(filter_->GetPin(0), nullptr);  // the pins exist from here on
    sink_ = RecordingSink::Create(std::move(sink), &hr);
    ASSERT_EQ(hr, S_OK);
    graph_ = std::make_unique<TestGraph>();
    ASSERT_EQ(graph_->Created(), S_OK);
    ASSERT_EQ(graph_->AddFilter(source_, L"source"), S_OK);
    ASSERT_EQ(graph_->AddFilter(filter_, L"filter"), S_OK);
    ASSERT_EQ(graph_->AddFilter(sink_, L"sink"), S_OK);
  }

  HRESULT ConnectSource() { return graph_->Connect(source_, 0, filter_, 0); }
  HRESULT ConnectSink() { return graph_->Connect(filter_, 1, sink_, 0); }

  // Runs the graph until the source is done and the sink saw end of stream, then stops it.
  void RunToEnd() {
    ASSERT_EQ(graph_->Run(), S_OK);
    ASSERT_TRUE(source_->WaitUntilDone(kWaitMs));
    ASSERT_TRUE(sink_->WaitForEndOfStream(kWaitMs));
    ASSERT_EQ(graph_->Stop(), S_OK);
  }

  PcmSourceFilter* source_ = nullptr;
  TestInPlaceFilter* filter_ = nullptr;
  RecordingSink* sink_ = nullptr;
  std::unique_ptr<TestGraph> graph_;

 private:
  LONG baseObjects_ = 0;
};

}  // namespace quillfen

#endif  // QUILLFEN_TESTS_DSHOW_GRAPH_FIXTURE_H_
