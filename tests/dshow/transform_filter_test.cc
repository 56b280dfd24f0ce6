// A copying CTransformFilter in a graph: each buffer is turned into a new one of the output
// allocator with the input's properties.
#include "dshow/transform_filter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "dshow/transform_input_pin.h"
#include "tests/dshow/graph_fixture.h"

namespace quillfen {

namespace {

// Inverts every byte; the output type is the input's.
class InvertFilter final : public CTransformFilter {
 public:
  // The constructor takes the caller's reference itself, so a filter made with new is balanced by
  // one Release.
  explicit InvertFilter(LPUNKNOWN outer) : CTransformFilter("invert", outer, CLSID_NULL) {
    NonDelegatingAddRef();
  }
  HRESULT CheckInputType(const CMediaType* type) override {
    return *type->FormatType() == FORMAT_WaveFormatEx ? S_OK : E_INVALIDARG;
  }
  // Inverting bytes leaves the format unchanged, so only identical types can be connected.
  HRESULT CheckTransform(const CMediaType* in, const CMediaType* out) override {
    return *in == *out ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
  }
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* props) override {
    // Raises what was asked for to a workable minimum and keeps larger values. A request of 0
    // buffers, 0 bytes and alignment 0 becomes 2, 4096 and 1; Transform needs room for a whole
    // input buffer, here at most 1000 bytes.
    ALLOCATOR_PROPERTIES request = *props;
    request.cBuffers = std::max(request.cBuffers, 2L);
    request.cbBuffer = std::max(request.cbBuffer, 4096L);
    request.cbAlign = std::max(request.cbAlign, 1L);
    ALLOCATOR_PROPERTIES actual{};
    return allocator->SetProperties(&request, &actual);
  }
  HRESULT GetMediaType(int position, CMediaType* type) override {
    if (position < 0) return E_INVALIDARG;
    // There is a single output type, at position 0: the type agreed on the input side.
    if (position > 0) return VFW_S_NO_MORE_ITEMS;
    *type = InputPin()->CurrentMediaType();
    return S_OK;
  }
  HRESULT Transform(IMediaSample* in, IMediaSample* out) override {
    BYTE* from = nullptr;
    BYTE* to = nullptr;
    in->GetPointer(&from);
    out->GetPointer(&to);
    const long length = in->GetActualDataLength();
    // The operator works on an int, so the cast keeps only the low byte: 0x0F becomes 0xF0.
    for (long i = 0; i < length; ++i) to[i] = static_cast<BYTE>(~from[i]);
    out->SetActualDataLength(length);
    return S_OK;
  }
};

TEST(TransformFilterTest, EachBufferBecomesANewOneWithTheInputsProperties) {
  // Taken before any filter exists, so the final comparison covers everything the test creates.
  const LONG baseObjects = CModuleCounts::ObjectsActive();
  HRESULT hr = S_OK;
  PcmSourceConfig config;
  config.type = PcmMediaType(PcmWaveFormat(48000, 2, 16));
  config.data = PatternBytes(3500);
  config.bufferBytes = 1000;
  PcmSourceFilter* source = PcmSourceFilter::Create(config, &hr);
  auto* filter = new InvertFilter(nullptr);
  RecordingSink* sink = RecordingSink::Create({}, &hr);
  {
    // The inner scope destroys the graph before the test drops its own references, so the object
    // count can return to its starting value.
    TestGraph graph;
    ASSERT_EQ(graph.Created(), S_OK);
    ASSERT_EQ(graph.AddFilter(source, L"source"), S_OK);
    ASSERT_EQ(graph.AddFilter(filter, L"invert"), S_OK);
    ASSERT_EQ(graph.AddFilter(sink, L"sink"), S_OK);
    // A copying transform's output depends on its input: it connects second.
    EXPECT_EQ(graph.Connect(filter, 1, sink, 0), E_UNEXPECTED);
    ASSERT_EQ(graph.Connect(source, 0, filter, 0), S_OK);
    ASSERT_EQ(graph.Connect(filter, 1, sink, 0), S_OK);
    ASSERT_EQ(graph.Run(), S_OK);
    ASSERT_TRUE(sink->WaitForEndOfStream(kWaitMs));
    ASSERT_EQ(graph.Stop(), S_OK);

    const std::vector<ReceivedSample> got = sink->Samples();
    const std::vector<IMediaSample*> delivered = source->DeliveredSamples();
    // 3500 bytes in buffers of 1000 give three full samples and one of 500.
    ASSERT_EQ(got.size(), 4u);
    std::size_t offset = 0;
    for (std::size_t i = 0; i < got.size(); ++i) {
      const long length = i < 3 ? 1000 : 500;
      EXPECT_EQ(got[i].length, length);
      for (long k = 0; k < length; ++k) {
        ASSERT_EQ(got[i].data[static_cast<std::size_t>(k)],
                  static_cast<BYTE>(~config.data[offset + static_cast<std::size_t>(k)]));
      }
      EXPECT_EQ(got[i].timeResult, S_OK);
      // Times come from the input sample. The last buffer starts at byte 3000, which is 3000 *
      // 10000000 / 192000 = 156250.
      EXPECT_EQ(got[i].start, static_cast<REFERENCE_TIME>(offset) * 10000000 / 192000);
      EXPECT_EQ(got[i].stop, (static_cast<REFERENCE_TIME>(offset) + length) * 10000000 / 192000);
      EXPECT_EQ(got[i].discontinuity, i == 0);
      // Unlike in-place filtering, the sink must never receive the source's own sample object.
      EXPECT_NE(got[i].identity, delivered[i]);
      offset += static_cast<std::size_t>(length);
    }
  }
  source->Release();
  filter->Release();
  sink->Release();
  EXPECT_EQ(CModuleCounts::ObjectsActive(), baseObjects);
}

}  // namespace

}  // namespace quillfen
