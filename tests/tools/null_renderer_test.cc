// The null renderer of the system module: any stream taken and let go at once, and the end of
// the stream told to the graph as a renderer tells it.
#include "tools/graph/null_renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/support/stub_media_sample.h"
#include "tests/support/test_graph.h"
#include "tools/graph/com_ref.h"
#include "tools/graph/graph_classes.h"
#include "tools/graph/host_pcm_source.h"
#include "tools/graph/pcm_source_filter.h"

namespace quillfen {

namespace {

using qf_test::TestGraph;

// A GUID no filter knows: a renderer that takes it takes anything.
constexpr GUID kUnknownType{
    0x7A1B2C3D, 0x4E5F, 0x4061, {0x92, 0xA3, 0xB4, 0xC5, 0xD6, 0xE7, 0xF8, 0x09}};

// Counts the references taken and given back; the test owns it.
class CountedSample final : public qf_test::StubMediaSample {
 public:
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++held); }
  ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--held); }
  long held = 1;
};

long CompleteEvents(TestGraph& graph) {
  const std::vector<qf_test::GraphEvent> events = graph.Events();
  return static_cast<long>(std::count_if(events.begin(), events.end(), [](const auto& e) {
    return e.code == EC_COMPLETE && e.param1 == S_OK && e.param2 == 0;
  }));
}

// A source of a type nobody knows -> a null renderer, in a graph.
class NullRendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(graph_.Created(), S_OK);
    HRESULT hr = S_OK;
    CMediaType type = PcmMediaType(PcmWaveFormat(48000, 2, 16));
    type.SetType(&kUnknownType);
    type.SetFormatType(&kUnknownType);
    source_ = ComRef<HostPcmSource>(HostPcmSource::Create(type, 64, 1, &hr));
    ASSERT_TRUE(source_);
    CUnknown* object = NullRenderer::CreateInstance(nullptr, &hr);
    ASSERT_EQ(hr, S_OK);
    ASSERT_EQ(object->NonDelegatingUnknown()->QueryInterface(IID_IBaseFilter, renderer_.OutVoid()),
              S_OK);
    ASSERT_EQ(graph_.AddFilter(source_.Get(), L"source"), S_OK);
    ASSERT_EQ(graph_.AddFilter(renderer_.Get(), L"renderer"), S_OK);
    ASSERT_EQ(graph_.Connect(source_.Get(), 0, renderer_.Get(), 0), S_OK);
    input_ = ComRef<IPin>(qf_test::PinOf(renderer_.Get(), 0));
    ASSERT_TRUE(input_);
  }

  TestGraph graph_;
  ComRef<HostPcmSource> source_;
  ComRef<IBaseFilter> renderer_;
  ComRef<IPin> input_;
};

TEST_F(NullRendererTest, TakesAnyTypeAndKeepsNothing) {
  CLSID clsid{};
  ASSERT_EQ(renderer_->GetClassID(&clsid), S_OK);
  EXPECT_TRUE(clsid == kClsidNullRenderer);
  const ComRef<IMemInputPin> memInput = Query<IMemInputPin>(input_.Get(), IID_IMemInputPin);
  ASSERT_TRUE(memInput);
  EXPECT_EQ(memInput->ReceiveCanBlock(), S_FALSE);

  CountedSample sample;
  EXPECT_EQ(memInput->Receive(&sample), VFW_E_WRONG_STATE);  // stopped
  ASSERT_EQ(graph_.Run(), S_OK);
  EXPECT_EQ(memInput->Receive(&sample), S_OK);
  EXPECT_EQ(sample.held, 1);
  const BYTE bytes[64] = {1, 2, 3};
  for (REFERENCE_TIME t = 0; t < 3; ++t) {
    EXPECT_EQ(source_->Deliver(bytes, 64, t, t + 1), S_OK);  // through its one buffer each time
  }
  ASSERT_EQ(graph_.Stop(), S_OK);
  EXPECT_EQ(sample.held, 1);
}

TEST_F(NullRendererTest, TellsTheGraphOnceEachStreamHasEndedAndRuns) {
  ASSERT_EQ(graph_.Pause(), S_OK);
  ASSERT_EQ(source_->EndOfStream(), S_OK);
  EXPECT_EQ(CompleteEvents(graph_), 0);  // paused: not yet
  ASSERT_EQ(graph_.Run(), S_OK);
  EXPECT_EQ(CompleteEvents(graph_), 1);
  ASSERT_EQ(source_->EndOfStream(), S_OK);
  ASSERT_EQ(graph_.Pause(), S_OK);
  ASSERT_EQ(graph_.Run(), S_OK);
  EXPECT_EQ(CompleteEvents(graph_), 1);  // one per stream

  // After a stop the stream is a new one, and its end comes at once while running.
  ASSERT_EQ(graph_.Stop(), S_OK);
  ASSERT_EQ(graph_.Run(), S_OK);
  ASSERT_EQ(source_->EndOfStream(), S_OK);
  EXPECT_EQ(CompleteEvents(graph_), 2);
  ASSERT_EQ(graph_.Stop(), S_OK);
  EXPECT_EQ(input_->EndOfStream(), VFW_E_WRONG_STATE);
}

TEST_F(NullRendererTest, AFlushForgetsTheEndOfTheStream) {
  ASSERT_EQ(graph_.Pause(), S_OK);
  ASSERT_EQ(source_->EndOfStream(), S_OK);
  ASSERT_EQ(input_->BeginFlush(), S_OK);
  ASSERT_EQ(input_->EndFlush(), S_OK);
  ASSERT_EQ(graph_.Run(), S_OK);
  EXPECT_EQ(CompleteEvents(graph_), 0);
  ASSERT_EQ(graph_.Stop(), S_OK);
}

}  // namespace

}  // namespace quillfen
