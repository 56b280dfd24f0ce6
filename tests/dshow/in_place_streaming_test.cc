// Buffers through source -> in-place filter -> sink: pass-through, allocator sharing, the
// refusals of Receive, and the stream notices.
#include <gtest/gtest.h>

#include <string>

#include "dshow/trans_in_place_input_pin.h"
#include "dshow/trans_in_place_output_pin.h"
#include "tests/dshow/graph_fixture.h"
#include "tests/support/allocated_sample.h"

namespace quillfen {

namespace {

// Streams PCM through an in-place filter between a source and a recording sink, and checks what
// the sink, the source's delivery results and the filter's counters show afterwards. The
// parameterized test runs whole streams under several allocator arrangements. The others connect
// the pins they need, then either let the source stream or pause and push one hand-made sample
// into the filter's input pin. Their order matters: pins are connected before the state changes,
// and a stop comes before the counts that depend on it.
struct PassThroughCase {
  std::string name;
  bool timeStamps;
  bool sourceOwnAllocator;
  bool sinkOffersAllocator;
  bool sinkRefusesForeign;
  bool expectShared;
};

class PassThroughTest : public GraphTest, public ::testing::WithParamInterface<PassThroughCase> {};

// The 10300 bytes arrive as buffers 0 to 9 of 1000 bytes and buffer 10 of 300, so the sink must
// see 11 samples and the filter 11 transforms. The running offset ties each sample to its place in
// the pattern and to its expected time.
TEST_P(PassThroughTest, EveryBufferArrivesWithItsBytesTimesAndLength) {
  const PassThroughCase& c = GetParam();
  constexpr std::size_t kBytes = 10300;  // ten full buffers and a short one
  constexpr long kBuffer = 1000;
  RecordingSinkConfig sink;
  sink.offerAllocator = c.sinkOffersAllocator;
  sink.refuseForeignAllocator = c.sinkRefusesForeign;
  PcmSourceConfig source = SourceConfig(kBytes, kBuffer, c.timeStamps);
  source.ownAllocator = c.sourceOwnAllocator;
  Build(std::move(source), sink);
  ASSERT_EQ(ConnectSource(), S_OK);
  ASSERT_EQ(ConnectSink(), S_OK);
  // The sharing decision is already visible after both pins connect, before a single buffer flows.
  EXPECT_EQ(filter_->UsingDifferentAllocators(), !c.expectShared);
  RunToEnd();

  const std::vector<BYTE> sent = PatternBytes(kBytes);
  const std::vector<ReceivedSample> got = sink_->Samples();
  const std::vector<IMediaSample*> delivered = source_->DeliveredSamples();
  // These size checks are fatal because the loop below indexes both vectors with the same i.
  ASSERT_EQ(got.size(), 11u);
  ASSERT_EQ(delivered.size(), 11u);
  EXPECT_EQ(filter_->transforms.load(), 11);
  std::size_t offset = 0;
  for (std::size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE("buffer " + std::to_string(i));
    const long length = i < 10 ? kBuffer : 300;
    EXPECT_EQ(got[i].length, length);
    // Fatal as well: the comparison below reads as many bytes of the sent pattern as were
    // received, so a wrong length could run past its end.
    ASSERT_EQ(got[i].data.size(), static_cast<std::size_t>(length));
    EXPECT_TRUE(std::equal(got[i].data.begin(), got[i].data.end(),
                           sent.begin() + static_cast<std::ptrdiff_t>(offset)));
    if (c.timeStamps) {
      // 48 kHz stereo 16-bit: 192000 bytes per second.
      EXPECT_EQ(got[i].timeResult, S_OK);
      // Times are in 100 ns units and the division truncates. Buffer 1 starts at byte 1000, giving
      // 1000 * 10000000 / 192000 = 52083.
      EXPECT_EQ(got[i].start, static_cast<REFERENCE_TIME>(offset) * 10000000 / 192000);
      // The stop is computed from the end offset, not by adding a rounded duration, so it equals
      // the next buffer's start. The last buffer stops at 10300 * 10000000 / 192000 = 536458.
      EXPECT_EQ(got[i].stop, (static_cast<REFERENCE_TIME>(offset) + length) * 10000000 / 192000);
    } else {
      EXPECT_EQ(got[i].timeResult, VFW_E_SAMPLE_TIME_NOT_SET);
    }
    // Only the first buffer after the start of streaming is marked as a break in the stream.
    EXPECT_EQ(got[i].discontinuity, i == 0);
    EXPECT_TRUE(got[i].syncPoint);
    // Shared: the buffer received is the buffer delivered; copied: never.
    EXPECT_EQ(got[i].identity == delivered[i], c.expectShared);
    offset += static_cast<std::size_t>(length);
  }
  for (HRESULT hr : source_->DeliveryResults()) EXPECT_EQ(hr, S_OK);
  EXPECT_EQ(sink_->EndOfStreamCount(), 1);
  EXPECT_EQ(filter_->starts.load(), 1);
  EXPECT_EQ(filter_->stops.load(), 1);
}

// After the name, the flags follow the struct's order: time stamps, source's own allocator, sink
// offers one, sink refuses a foreign one, sharing expected. Copies are expected only where the
// source brings its own allocator and the sink refuses it; either condition alone still allows
// sharing.
INSTANTIATE_TEST_SUITE_P(Allocators, PassThroughTest,
                         ::testing::ValuesIn(std::vector<PassThroughCase>{
                             {"SharedWithTimes", true, false, true, false, true},
                             {"SharedWithoutTimes", false, false, true, false, true},
                             {"SinkOffersNoAllocator", true, false, false, false, true},
                             {"SourceAllocatorPassedDownstream", true, true, true, false, true},
                             {"CopiedWithTimes", true, true, true, true, false},
                             {"CopiedWithoutTimes", false, true, true, true, false},
                         }),
                         [](const ::testing::TestParamInfo<PassThroughCase>& param) {
                           // GoogleTest builds the test's name from this string, so each case name
                           // must be unique and free of spaces and punctuation.
                           return param.param.name;
                         });

TEST_F(GraphTest, ReadOnlyBuffersAreCopiedWhenTheFilterWrites) {
  // The source's allocator is offered read-only only through NotifyAllocator; emulate it by
  // notifying the input pin directly after connection.
  Build(SourceConfig(4000, 1000, true));
  ASSERT_EQ(ConnectSource(), S_OK);
  ASSERT_EQ(ConnectSink(), S_OK);
  ASSERT_FALSE(filter_->UsingDifferentAllocators());
  IMemAllocator* shared = filter_->InputPin()->Allocator();
  // The allocator stays the same and only the read-only flag changes. That alone must switch the
  // filter from sharing to copying, since it may not write into such buffers.
  ASSERT_EQ(filter_->InputPin()->NotifyAllocator(shared, TRUE), S_OK);
  EXPECT_TRUE(filter_->UsingDifferentAllocators());
  RunToEnd();
  // 4000 bytes in buffers of 1000 make four samples, so none is lost when the filter changes to
  // copying.
  EXPECT_EQ(sink_->SampleCount(), 4);
  for (const ReceivedSample& s : sink_->Samples()) EXPECT_EQ(s.length, 1000);
}

TEST_F(GraphTest, OutputUnconnectedRefusesEveryBufferBeforeTheFilter) {
  Build(SourceConfig(5000, 1000, true));
  ASSERT_EQ(ConnectSource(), S_OK);
  ASSERT_EQ(graph_->Run(), S_OK);
  // The wait is on the source because no sink is connected that could report the end of the
  // stream.
  ASSERT_TRUE(source_->WaitUntilDone(kWaitMs));
  ASSERT_EQ(graph_->Stop(), S_OK);
  const std::vector<HRESULT> results = source_->DeliveryResults();
  ASSERT_EQ(results.size(), 5u);
  // The source records a result for each of its five buffers (5000 / 1000), so the refusal is
  // repeated and not just given once.
  for (HRESULT hr : results) EXPECT_EQ(hr, VFW_E_NOT_CONNECTED);
  EXPECT_EQ(filter_->transforms.load(), 0);
  // Only the input side is connected: streaming never started.
  EXPECT_EQ(filter_->starts.load(), 0);
  EXPECT_EQ(filter_->stops.load(), 0);
}

// QueryInterface adds a reference, so the caller must release the returned pointer.
IMemInputPin* MemInput(IPin* pin) {
  IMemInputPin* input = nullptr;
  pin->QueryInterface(IID_IMemInputPin, reinterpret_cast<void**>(&input));
  return input;
}

TEST_F(GraphTest, ReceiveRefusesWhileStoppedAndAfterARuntimeError) {
  Build(SourceConfig(1000, 1000, true));
  ASSERT_EQ(ConnectSource(), S_OK);
  ASSERT_EQ(ConnectSink(), S_OK);
  qf_test::AllocatedSample sample;
  IMemInputPin* input = MemInput(filter_->InputPin());
  ASSERT_NE(input, nullptr);

  // The state is checked before the filter is asked to do anything, so the transform count stays
  // at zero.
  EXPECT_EQ(input->Receive(sample.get()), VFW_E_WRONG_STATE);
  EXPECT_EQ(filter_->transforms.load(), 0);

  ASSERT_EQ(graph_->Pause(), S_OK);
  // The failure is injected only after the pause, so that streaming itself starts normally.
  filter_->transformAnswer = E_FAIL;
  EXPECT_EQ(input->Receive(sample.get()), E_FAIL);
  EXPECT_TRUE(graph_->WaitForEvent(EC_ERRORABORT, kWaitMs));
  EXPECT_EQ(sink_->EndOfStreamCount(), 1);  // the stream was ended downstream
  filter_->transformAnswer = S_OK;
  // The filter would now succeed, so this refusal can only come from the remembered error. The
  // transform count of 1 confirms that the sample never reached it.
  EXPECT_EQ(input->Receive(sample.get()), VFW_E_RUNTIME_ERROR);
  EXPECT_EQ(filter_->transforms.load(), 1);

  // A stop clears the error.
  ASSERT_EQ(graph_->Stop(), S_OK);
  ASSERT_EQ(graph_->Pause(), S_OK);
  EXPECT_EQ(input->Receive(sample.get()), S_OK);
  // Two transforms but one delivered sample: the failed buffer was not passed on, the one after
  // the restart was.
  EXPECT_EQ(filter_->transforms.load(), 2);
  EXPECT_EQ(sink_->SampleCount(), 1);
  ASSERT_EQ(graph_->Stop(), S_OK);
  input->Release();
}

TEST_F(GraphTest, FailedStartOfStreamingLeavesTheFilterStopped) {
  Build(SourceConfig(1000, 1000, true));
  ASSERT_EQ(ConnectSource(), S_OK);
  ASSERT_EQ(ConnectSink(), S_OK);
  filter_->startAnswer = E_OUTOFMEMORY;
  EXPECT_EQ(filter_->Pause(), E_OUTOFMEMORY);
  // Running from the stopped state must start streaming too, so it reports the same failure.
  EXPECT_EQ(filter_->Run(0), E_OUTOFMEMORY);
  // Preset to a different state, so that the check below proves GetState wrote the answer.
  FILTER_STATE state = State_Running;
  filter_->GetState(0, &state);
  EXPECT_EQ(state, State_Stopped);
  EXPECT_EQ(filter_->stops.load(), 0);  // nothing was started, so nothing to stop
  qf_test::AllocatedSample sample;
  IMemInputPin* input = MemInput(filter_->InputPin());
  EXPECT_EQ(input->Receive(sample.get()), VFW_E_WRONG_STATE);
  input->Release();
  // The failed attempts must leave nothing behind: the same filter now pauses, and its one
  // successful start is matched by exactly one stop.
  filter_->startAnswer = S_OK;
  ASSERT_EQ(filter_->Pause(), S_OK);
  ASSERT_EQ(filter_->Stop(), S_OK);
  EXPECT_EQ(filter_->stops.load(), 1);
}

TEST_F(GraphTest, SkippedBufferIsDroppedNotDelivered) {
  Build(SourceConfig(1000, 1000, true));
  ASSERT_EQ(ConnectSource(), S_OK);
  ASSERT_EQ(ConnectSink(), S_OK);
  qf_test::AllocatedSample sample;
  IMemInputPin* input = MemInput(filter_->InputPin());
  ASSERT_EQ(graph_->Pause(), S_OK);
  // S_FALSE from Transform means drop this buffer. Upstream still gets S_OK and can keep sending,
  // and the graph hears nothing of it.
  filter_->transformAnswer = S_FALSE;
  EXPECT_EQ(input->Receive(sample.get()), S_OK);
  EXPECT_EQ(sink_->SampleCount(), 0);
  EXPECT_TRUE(graph_->Events().empty());
  ASSERT_EQ(graph_->Stop(), S_OK);
  input->Release();
}

TEST_F(GraphTest, SampleWithAnUnacceptableNewTypeEndsTheStream) {
  Build(SourceConfig(1000, 1000, true));
  ASSERT_EQ(ConnectSource(), S_OK);
  ASSERT_EQ(ConnectSink(), S_OK);
  qf_test::AllocatedSample sample;
  CMediaType other = PcmMediaType(PcmWaveFormat(48000, 2, 16));
  // The test filter's CheckInputType accepts only FORMAT_WaveFormatEx, so clearing the format type
  // is enough to have this type refused.
  other.SetFormatType(&GUID_NULL);
  sample.get()->SetMediaType(&other);
  IMemInputPin* input = MemInput(filter_->InputPin());
  ASSERT_EQ(graph_->Pause(), S_OK);
  EXPECT_TRUE(FAILED(input->Receive(sample.get())));
  // The type carried by the sample is checked before its data, so Transform must not run.
  EXPECT_EQ(filter_->transforms.load(), 0);
  EXPECT_TRUE(graph_->WaitForEvent(EC_ERRORABORT, kWaitMs));
  EXPECT_EQ(sink_->EndOfStreamCount(), 1);
  ASSERT_EQ(graph_->Stop(), S_OK);
  input->Release();
}

TEST_F(GraphTest, ControlStreamSampleGoesDownstreamWithoutTheFilter) {
  Build(SourceConfig(1000, 1000, true));
  ASSERT_EQ(ConnectSource(), S_OK);
  ASSERT_EQ(ConnectSink(), S_OK);
  qf_test::AllocatedSample sample;
  IMediaSample2* sample2 = nullptr;
  ASSERT_EQ(sample.get()->QueryInterface(IID_IMediaSample2, reinterpret_cast<void**>(&sample2)),
            S_OK);
  AM_SAMPLE2_PROPERTIES props{};
  // The current properties are read first so that writing them back changes only the stream id.
  ASSERT_EQ(sample2->GetProperties(sizeof props, reinterpret_cast<BYTE*>(&props)), S_OK);
  props.dwStreamId = AM_STREAM_CONTROL;
  ASSERT_EQ(sample2->SetProperties(sizeof props, reinterpret_cast<const BYTE*>(&props)), S_OK);
  sample2->Release();
  IMemInputPin* input = MemInput(filter_->InputPin());
  ASSERT_EQ(graph_->Pause(), S_OK);
  EXPECT_EQ(input->Receive(sample.get()), S_OK);
  EXPECT_EQ(filter_->transforms.load(), 0);
  ASSERT_EQ(sink_->SampleCount(), 1);
  // The sink gets the very same sample object, neither copied nor transformed.
  EXPECT_EQ(sink_->Samples()[0].identity, sample.get());
  ASSERT_EQ(graph_->Stop(), S_OK);
  input->Release();
}

TEST_F(GraphTest, FlushEndOfStreamAndNewSegmentReachDownstream) {
  Build(SourceConfig(1000, 1000, true));
  ASSERT_EQ(ConnectSource(), S_OK);
  ASSERT_EQ(ConnectSink(), S_OK);
  ASSERT_EQ(graph_->Pause(), S_OK);
  IPin* input = filter_->InputPin();
  qf_test::AllocatedSample sample;
  IMemInputPin* memInput = MemInput(input);

  // The notices come in stream order: the segment first, then a flush with one sample inside and
  // one after it, then the end of the stream.
  EXPECT_EQ(input->NewSegment(100, 5000, 1.5), S_OK);
  EXPECT_EQ(input->BeginFlush(), S_OK);
  EXPECT_EQ(memInput->Receive(sample.get()), S_FALSE);  // flushing: dropped quietly
  EXPECT_EQ(input->EndFlush(), S_OK);
  EXPECT_EQ(memInput->Receive(sample.get()), S_OK);
  EXPECT_EQ(input->EndOfStream(), S_OK);

  const std::vector<SegmentNotice> segments = sink_->Segments();
  ASSERT_EQ(segments.size(), 1u);
  EXPECT_EQ(segments[0].start, 100);
  EXPECT_EQ(segments[0].stop, 5000);
  EXPECT_EQ(segments[0].rate, 1.5);
  EXPECT_EQ(sink_->BeginFlushCount(), 1);
  EXPECT_EQ(sink_->EndFlushCount(), 1);
  EXPECT_EQ(sink_->EndOfStreamCount(), 1);
  // Two samples were sent, but the one inside the flush reached neither the filter nor the sink.
  EXPECT_EQ(sink_->SampleCount(), 1);
  EXPECT_EQ(filter_->transforms.load(), 1);
  ASSERT_EQ(graph_->Stop(), S_OK);
  memInput->Release();
}

TEST_F(GraphTest, PauseWithInputUnconnectedSendsEndOfStreamOnce) {
  RecordingSinkConfig config;
  // With no upstream connection to take a type from, the sink has to offer one itself.
  config.offered.push_back(PcmMediaType(PcmWaveFormat(48000, 2, 16)));
  Build(SourceConfig(1000, 1000, true), config);
  ASSERT_EQ(ConnectSink(), S_OK);  // takes the sink's offered type
  ASSERT_EQ(filter_->Pause(), S_OK);
  EXPECT_EQ(sink_->EndOfStreamCount(), 1);
  // Neither a repeated pause nor the change from paused to running may send the notice again.
  ASSERT_EQ(filter_->Pause(), S_OK);
  ASSERT_EQ(filter_->Run(0), S_OK);
  EXPECT_EQ(sink_->EndOfStreamCount(), 1);
  EXPECT_EQ(filter_->starts.load(), 0);
  ASSERT_EQ(filter_->Stop(), S_OK);
  EXPECT_EQ(filter_->stops.load(), 0);
}

TEST_F(GraphTest, QualityFromDownstreamReachesTheInputPinsSink) {
  Build(SourceConfig(1000, 1000, true));
  ASSERT_EQ(ConnectSource(), S_OK);
  ASSERT_EQ(ConnectSink(), S_OK);
  // The fields are type, proportion, lateness and time stamp. 2000000 units of 100 ns are 200 ms.
  const Quality late{Famine, 800, 2000000, 123456};

  // Before streaming the input pin has no sink: the message goes on upstream, to the source's
  // output pin, which does not handle quality.
  EXPECT_EQ(sink_->SendQuality(late), E_NOTIMPL);
  EXPECT_EQ(filter_->alterQualityCalls.load(), 1);
  EXPECT_TRUE(filter_->quality.Messages().empty());

  // Pausing starts streaming, and the test filter's StartStreaming then sets its own quality sink
  // on both pins.
  ASSERT_EQ(graph_->Pause(), S_OK);
  EXPECT_EQ(sink_->SendQuality(late), S_OK);
  EXPECT_EQ(qf_test::SendQualityUpstream(sink_->InputPin(), late), S_OK);
  // One call from before streaming plus two now. The recorder holds only the later two, because
  // the first went upstream.
  EXPECT_EQ(filter_->alterQualityCalls.load(), 3);
  const std::vector<Quality> got = filter_->quality.Messages();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].Type, Famine);
  EXPECT_EQ(got[0].Proportion, 800);
  EXPECT_EQ(got[0].Late, 2000000);
  EXPECT_EQ(got[0].TimeStamp, 123456);
  // The sender named is the filter that passes the message on.
  EXPECT_EQ(filter_->quality.Senders()[0], static_cast<IBaseFilter*>(filter_));
  ASSERT_EQ(graph_->Stop(), S_OK);
}

TEST_F(GraphTest, StopAndRestartStreamsAgain) {
  Build(SourceConfig(3000, 1000, true));
  ASSERT_EQ(ConnectSource(), S_OK);
  ASSERT_EQ(ConnectSink(), S_OK);
  RunToEnd();
  // Clearing the sink makes its count of 3 belong to the second run alone, while the filter's
  // counters keep adding up over both.
  sink_->Clear();
  RunToEnd();
  EXPECT_EQ(sink_->SampleCount(), 3);
  EXPECT_EQ(filter_->starts.load(), 2);
  EXPECT_EQ(filter_->stops.load(), 2);
}

TEST_F(GraphTest, StopWhileADeliveryIsHeldDownstream) {
  RecordingSinkConfig sink;
  sink.blockUntilStopped = true;
  Build(SourceConfig(8000, 1000, true), sink);
  ASSERT_EQ(ConnectSource(), S_OK);
  ASSERT_EQ(ConnectSink(), S_OK);
  ASSERT_EQ(graph_->Run(), S_OK);
  // Stopping earlier could miss the case under test, so wait until the sink really holds a
  // delivery.
  ASSERT_TRUE(sink_->WaitForReceive(kWaitMs));
  // The filter is inside Receive, held by the sink; the graph stops downstream first, which
  // lets the delivery return, and the filter's Stop then waits for it.
  ASSERT_EQ(graph_->Stop(), S_OK);
  EXPECT_EQ(filter_->stops.load(), 1);
  // Only a lower bound is certain: how many buffers get through depends on when the stop arrives.
  EXPECT_GE(sink_->SampleCount(), 1);
  // The filter's state calls do not wait for a streaming thread while it is not inside.
  FILTER_STATE state = State_Running;
  EXPECT_EQ(filter_->GetState(0, &state), S_OK);
  EXPECT_EQ(state, State_Stopped);
}

}  // namespace

}  // namespace quillfen
