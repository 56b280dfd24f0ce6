// Type agreement and the reconnection rule of the in-place filter, in a graph.
#include <gtest/gtest.h>

#include "tests/dshow/graph_fixture.h"

namespace quillfen {

namespace {

// A FORMAT_WaveFormatEx type at `rate` with `formatType` in place of it when given.
CMediaType PcmAt(DWORD rate, const GUID* formatType = nullptr) {
  CMediaType type = PcmMediaType(PcmWaveFormat(rate, 2, 16));
  if (formatType != nullptr) type.SetFormatType(formatType);
  return type;
}

CMediaType ConnectionType(IPin* pin) {
  AM_MEDIA_TYPE raw{};
  if (FAILED(pin->ConnectionMediaType(&raw))) return CMediaType();
  CMediaType type(raw);
  FreeMediaType(raw);
  return type;
}

// The types an enumerator gives, or the failure of EnumMediaTypes.
HRESULT EnumTypes(IPin* pin, std::vector<CMediaType>* types) {
  IEnumMediaTypes* types_enum = nullptr;
  const HRESULT hr = pin->EnumMediaTypes(&types_enum);
  if (FAILED(hr)) return hr;
  AM_MEDIA_TYPE* next = nullptr;
  ULONG fetched = 0;
  while (types_enum->Next(1, &next, &fetched) == S_OK && fetched == 1) {
    types->emplace_back(*next);
    DeleteMediaType(next);
  }
  types_enum->Release();
  return S_OK;
}

// A sink that accepts only 44.1 kHz types and offers one.
RecordingSinkConfig Sink44100() {
  RecordingSinkConfig config;
  config.offered.push_back(PcmAt(44100));
  config.accept = [](const CMediaType& type) { return type == PcmAt(44100) ? S_OK : S_FALSE; };
  return config;
}

using ConnectionTest = GraphTest;

TEST_F(ConnectionTest, InputRefusesAnotherFormatType) {
  PcmSourceConfig source = SourceConfig(1000, 1000, true);
  source.type = PcmAt(48000, &kTestFilterClsid);
  Build(std::move(source));
  EXPECT_EQ(ConnectSource(), VFW_E_NO_ACCEPTABLE_TYPES);
  // Offered as the one type of the connection, the filter's own refusal comes back.
  const CMediaType refused = PcmAt(48000, &kTestFilterClsid);
  EXPECT_EQ(graph_->Connect(source_, 0, filter_, 0, &refused), E_INVALIDARG);
  EXPECT_FALSE(filter_->InputPin()->IsConnected());
  EXPECT_FALSE(static_cast<CBasePin*>(source_->GetPin(0))->IsConnected());
}

TEST_F(ConnectionTest, EachPinOffersTheTypesOfTheOtherSidesPeer) {
  RecordingSinkConfig sink;
  sink.offered.push_back(PcmAt(32000));
  Build(SourceConfig(1000, 1000, true), sink);
  std::vector<CMediaType> types;
  EXPECT_EQ(EnumTypes(filter_->InputPin(), &types), VFW_E_NOT_CONNECTED);
  EXPECT_EQ(EnumTypes(filter_->OutputPin(), &types), VFW_E_NOT_CONNECTED);

  ASSERT_EQ(ConnectSource(), S_OK);
  ASSERT_EQ(ConnectSink(), S_OK);
  ASSERT_EQ(EnumTypes(filter_->InputPin(), &types), S_OK);
  ASSERT_EQ(types.size(), 1u);
  EXPECT_TRUE(types[0] == PcmAt(32000));
  types.clear();
  ASSERT_EQ(EnumTypes(filter_->OutputPin(), &types), S_OK);
  ASSERT_EQ(types.size(), 1u);
  EXPECT_TRUE(types[0] == PcmAt(48000));
  // The output took the source's type, which the sink accepts.
  EXPECT_TRUE(sink_->ConnectionType() == PcmAt(48000));
}

TEST_F(ConnectionTest, InputRefusesWhatTheDownstreamPinRefuses) {
  Build(SourceConfig(1000, 1000, true), Sink44100());
  ASSERT_EQ(ConnectSink(), S_OK);  // the sink's own 44.1 kHz type
  EXPECT_TRUE(sink_->ConnectionType() == PcmAt(44100));
  EXPECT_EQ(ConnectSource(), VFW_E_NO_ACCEPTABLE_TYPES);
  EXPECT_FALSE(filter_->InputPin()->IsConnected());
  EXPECT_EQ(filter_->outputConnections, 1);  // not broken and made again for the input
}

TEST_F(ConnectionTest, OutputCompletingReconnectsTheInput) {
  Build(SourceConfig(4000, 1000, true));
  ASSERT_EQ(ConnectSource(), S_OK);
  ASSERT_EQ(ConnectSink(), S_OK);
  // The input was connected again; the output once.
  EXPECT_EQ(filter_->inputConnections, 2);
  EXPECT_EQ(filter_->outputConnections, 1);
  EXPECT_TRUE(filter_->InputPin()->IsConnected());
  EXPECT_TRUE(ConnectionType(filter_->InputPin()) == ConnectionType(filter_->OutputPin()));
  // After the reconnection the upstream filter fills the buffers that go downstream.
  EXPECT_FALSE(filter_->UsingDifferentAllocators());
  RunToEnd();
  EXPECT_EQ(sink_->SampleCount(), 4);
}

TEST_F(ConnectionTest, InputCompletingWithAnotherTypeReconnectsTheOutput) {
  RecordingSinkConfig sink;
  sink.offered.push_back(PcmAt(44100));  // accepts every type
  Build(SourceConfig(4000, 1000, true), sink);
  ASSERT_EQ(ConnectSink(), S_OK);
  EXPECT_TRUE(sink_->ConnectionType() == PcmAt(44100));
  ASSERT_EQ(ConnectSource(), S_OK);
  // The output is reconnected with the input's type; its completion then reconnects the input
  // with the output's, which is the same by now.
  EXPECT_EQ(filter_->outputConnections, 2);
  EXPECT_EQ(filter_->inputConnections, 2);
  EXPECT_TRUE(sink_->ConnectionType() == PcmAt(48000));
  EXPECT_TRUE(ConnectionType(filter_->InputPin()) == PcmAt(48000));
  EXPECT_TRUE(ConnectionType(filter_->OutputPin()) == PcmAt(48000));
  RunToEnd();
  EXPECT_EQ(sink_->SampleCount(), 4);
}

TEST_F(ConnectionTest, SameTypeOnBothSidesNeedsNoReconnection) {
  RecordingSinkConfig sink;
  sink.offered.push_back(PcmAt(48000));
  Build(SourceConfig(1000, 1000, true), sink);
  ASSERT_EQ(ConnectSink(), S_OK);
  ASSERT_EQ(ConnectSource(), S_OK);
  EXPECT_EQ(filter_->inputConnections, 1);
  EXPECT_EQ(filter_->outputConnections, 1);
}

TEST_F(ConnectionTest, OutputFirstThenCopyingSizesTheOutputBuffersToTheInput) {
  RecordingSinkConfig sink;
  sink.offered.push_back(PcmAt(48000));
  sink.refuseForeignAllocator = true;
  PcmSourceConfig source = SourceConfig(6000, 3000, true);
  source.ownAllocator = true;
  Build(std::move(source), sink);
  ASSERT_EQ(ConnectSink(), S_OK);  // no input yet: buffers sized without it
  ASSERT_EQ(ConnectSource(), S_OK);
  EXPECT_EQ(filter_->inputConnections, 1);
  EXPECT_EQ(filter_->outputConnections, 1);
  ASSERT_TRUE(filter_->UsingDifferentAllocators());
  RunToEnd();
  for (HRESULT hr : source_->DeliveryResults()) EXPECT_EQ(hr, S_OK);
  ASSERT_EQ(sink_->SampleCount(), 2);
  for (const ReceivedSample& s : sink_->Samples()) EXPECT_EQ(s.length, 3000);
}

TEST_F(ConnectionTest, ConnectionsChangeOnlyWhileStopped) {
  Build(SourceConfig(1000, 1000, true));
  ASSERT_EQ(ConnectSource(), S_OK);
  EXPECT_EQ(ConnectSource(), VFW_E_ALREADY_CONNECTED);
  ASSERT_EQ(graph_->Pause(), S_OK);
  EXPECT_EQ(ConnectSink(), VFW_E_NOT_STOPPED);
  EXPECT_EQ(filter_->InputPin()->Disconnect(), VFW_E_NOT_STOPPED);
  ASSERT_EQ(graph_->Stop(), S_OK);
  EXPECT_EQ(filter_->InputPin()->Disconnect(), S_OK);
  EXPECT_EQ(filter_->InputPin()->Disconnect(), S_FALSE);
}

}  // namespace

}  // namespace quillfen
