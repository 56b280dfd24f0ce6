// The host-side graph: the driver's order of state changes, its sync source and events, and
// the source's cutting and stamping of buffers.
#include "tools/graph/graph_driver.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "dshow/object_count.h"
#include "dshow/trans_in_place_filter.h"
#include "tests/support/recording_sink.h"
#include "tests/support/test_graph.h"
#include "tools/graph/pcm_source_filter.h"

namespace quillfen {

namespace {

using qf_test::GraphEvent;
using qf_test::ReceivedSample;
using qf_test::RecordingSink;
using qf_test::TestGraph;

// In milliseconds. It bounds the waits so that a stream that never ends fails its test after ten
// seconds instead of hanging the run.
constexpr DWORD kWaitMs = 10000;

// The order in which filters saw their state changes.
struct StateLog {
  // Guards appends only. The test reads entries directly, which it may do once Stop() has returned
  // and no state change is under way.
  std::mutex lock;
  std::vector<std::string> entries;
  void Add(const std::string& entry) {
    std::lock_guard<std::mutex> guard(lock);
    entries.push_back(entry);
  }
};

// A pass-through filter that logs its state changes.
class ProbeFilter final : public CTransInPlaceFilter {
 public:
  // Takes the creator's own reference, which the test gives back with Release() at its end. The
  // filter therefore outlives the graph, and the test's raw pointer stays valid when the graph
  // lets go of it.
  ProbeFilter(std::string name, StateLog* log, HRESULT* phr)
      : CTransInPlaceFilter("probe", nullptr, CLSID_NULL, phr), name_(std::move(name)), log_(log) {
    NonDelegatingAddRef();
  }
  HRESULT CheckInputType(const CMediaType*) override { return S_OK; }
  HRESULT Transform(IMediaSample*) override { return S_OK; }
  // Logged before the base class acts, here and in Pause() and Run(), so the entries give the
  // order in which the calls arrive and not the order in which they finish.
  HRESULT STDMETHODCALLTYPE Stop() override {
    log_->Add("stop " + name_);
    return CTransInPlaceFilter::Stop();
  }
  HRESULT STDMETHODCALLTYPE Pause() override {
    log_->Add("pause " + name_);
    return CTransInPlaceFilter::Pause();
  }
  HRESULT STDMETHODCALLTYPE Run(REFERENCE_TIME start) override {
    log_->Add("run " + name_);
    return CTransInPlaceFilter::Run(start);
  }

 private:
  const std::string name_;
  StateLog* const log_;
};

// A clock that stands still at a chosen time.
class FixedClock final : public IReferenceClock {
 public:
  explicit FixedClock(REFERENCE_TIME now) : now_(now) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (riid == IID_IUnknown || riid == IID_IReferenceClock) {
      *ppv = static_cast<IReferenceClock*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  // Only counts. The clock lives on the test's stack, so Release() must not delete it, even at
  // zero.
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++references); }
  ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--references); }
  // Since time does not move, a filter started at this clock's current time keeps a stream time of
  // exactly 0, which a test can compare without tolerance.
  HRESULT STDMETHODCALLTYPE GetTime(REFERENCE_TIME* pTime) override {
    *pTime = now_;
    return S_OK;
  }
  // Both kinds of advise request are refused, so a filter can learn the time from this clock but
  // cannot wait on it.
  HRESULT STDMETHODCALLTYPE AdviseTime(REFERENCE_TIME, REFERENCE_TIME, HEVENT,
                                       DWORD_PTR*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE AdvisePeriodic(REFERENCE_TIME, REFERENCE_TIME, HSEMAPHORE,
                                           DWORD_PTR*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Unadvise(DWORD_PTR) override { return E_NOTIMPL; }

  // Starts at 1 for the test's own hold. A final value of 1 shows that each reference the graph
  // and the filters took was given back.
  long references = 1;

 private:
  const REFERENCE_TIME now_;
};

// Checks every test for leaked framework objects: the count of live ones must be the same after
// the test as before it. This is why the tests keep the graph in an inner block and release their
// filters after it, before TearDown() runs.
class GraphDriverTest : public ::testing::Test {
 protected:
  void SetUp() override { baseObjects_ = CModuleCounts::ObjectsActive(); }
  void TearDown() override { EXPECT_EQ(CModuleCounts::ObjectsActive(), baseObjects_); }

  // The format has 4 bytes per sample pair and so 192000 bytes per second, the rate behind the
  // expected times below. The fill byte is arbitrary, as these tests look at lengths and times and
  // not at content.
  static PcmSourceConfig Source(std::size_t bytes, long bufferBytes) {
    PcmSourceConfig config;
    config.type = PcmMediaType(PcmWaveFormat(48000, 2, 16));
    config.data.assign(bytes, 0x5A);
    config.bufferBytes = bufferBytes;
    return config;
  }

 private:
  LONG baseObjects_ = 0;
};

TEST_F(GraphDriverTest, StateChangesGoDownstreamFirst) {
  StateLog log;
  HRESULT hr = S_OK;
  PcmSourceFilter* source = PcmSourceFilter::Create(Source(4000, 1000), &hr);
  auto* a = new ProbeFilter("a", &log, &hr);
  auto* b = new ProbeFilter("b", &log, &hr);
  RecordingSink* sink = RecordingSink::Create({}, &hr);
  {
    TestGraph graph;
    ASSERT_EQ(graph.Created(), S_OK);
    // Added out of stream order on purpose.
    ASSERT_EQ(graph.AddFilter(b, L"b"), S_OK);
    ASSERT_EQ(graph.AddFilter(sink, L"sink"), S_OK);
    ASSERT_EQ(graph.AddFilter(source, L"source"), S_OK);
    ASSERT_EQ(graph.AddFilter(a, L"a"), S_OK);
    // Pin 0 of a probe is its input and pin 1 its output, so the stream runs source, a, b, sink.
    ASSERT_EQ(graph.Connect(source, 0, a, 0), S_OK);
    ASSERT_EQ(graph.Connect(a, 1, b, 0), S_OK);
    ASSERT_EQ(graph.Connect(b, 1, sink, 0), S_OK);
    ASSERT_EQ(graph.Run(), S_OK);  // pauses the whole graph first
    // Both waits come before Stop(), which could otherwise cut the stream short and leave fewer
    // than the 4 samples that 4000 bytes in buffers of 1000 make.
    ASSERT_TRUE(source->WaitUntilDone(kWaitMs));
    ASSERT_TRUE(sink->WaitForEndOfStream(kWaitMs));
    ASSERT_EQ(graph.Stop(), S_OK);
    EXPECT_EQ(sink->SampleCount(), 4);
    // In each of the three changes b, nearer the sink, comes before a. A filter is thus ready to
    // receive before the one feeding it starts. The source and the sink do not log, so they have
    // no entries.
    const std::vector<std::string> expected = {"pause b", "pause a", "run b",
                                               "run a",   "stop b",  "stop a"};
    EXPECT_EQ(log.entries, expected);
  }
  // The driver broke the connections, so the last references free everything.
  source->Release();
  a->Release();
  b->Release();
  sink->Release();
}

TEST_F(GraphDriverTest, SyncSourceReachesEveryFilterAndSetsTheRunStart) {
  // Half a second in units of 100 ns. Being nonzero, it tells a start taken from the clock from a
  // start left at 0.
  FixedClock clock(5000000);
  HRESULT hr = S_OK;
  PcmSourceFilter* source = PcmSourceFilter::Create(Source(1000, 1000), &hr);
  RecordingSink* sink = RecordingSink::Create({}, &hr);
  {
    TestGraph graph;
    ASSERT_EQ(graph.Created(), S_OK);
    ASSERT_EQ(graph.AddFilter(source, L"source"), S_OK);
    ASSERT_EQ(graph.SetSyncSource(&clock), S_OK);
    ASSERT_EQ(graph.AddFilter(sink, L"sink"), S_OK);  // added later: gets the clock too
    for (IBaseFilter* filter :
         {static_cast<IBaseFilter*>(source), static_cast<IBaseFilter*>(sink)}) {
      // GetSyncSource() hands out a reference, so each turn of the loop must release it or the
      // final count of clock references would be too high.
      IReferenceClock* got = nullptr;
      ASSERT_EQ(filter->GetSyncSource(&got), S_OK);
      EXPECT_EQ(got, &clock);
      got->Release();
    }
    ASSERT_EQ(graph.Connect(source, 0, sink, 0), S_OK);
    ASSERT_EQ(graph.Run(), S_OK);
    // Preset to a wrong value, so that the 0 expected below must have been written by the call.
    REFERENCE_TIME stream = -1;
    ASSERT_EQ(sink->StreamTime(stream), S_OK);
    EXPECT_EQ(stream, 0);  // started at the clock's time now
    ASSERT_TRUE(sink->WaitForEndOfStream(kWaitMs));
    ASSERT_EQ(graph.Stop(), S_OK);
    // Makes the graph and its filters drop the clock, whose count is checked while the test still
    // holds both filters.
    ASSERT_EQ(graph.SetSyncSource(nullptr), S_OK);
  }
  EXPECT_EQ(clock.references, 1);
  source->Release();
  sink->Release();
}

TEST_F(GraphDriverTest, LeavingTheGraphGivesBackTheSyncSource) {
  FixedClock clock(0);
  HRESULT hr = S_OK;
  PcmSourceFilter* source = PcmSourceFilter::Create(Source(1000, 1000), &hr);
  RecordingSink* sink = RecordingSink::Create({}, &hr);
  {
    TestGraph graph;
    ASSERT_EQ(graph.Created(), S_OK);
    ASSERT_EQ(graph.AddFilter(source, L"source"), S_OK);
    ASSERT_EQ(graph.AddFilter(sink, L"sink"), S_OK);
    ASSERT_EQ(graph.SetSyncSource(&clock), S_OK);
    ASSERT_EQ(graph.RemoveFilter(sink), S_OK);
    // Starts non-null so that the null expected below proves the call wrote it. The same is done
    // for the source further down.
    IReferenceClock* got = &clock;
    ASSERT_EQ(sink->GetSyncSource(&got), S_OK);
    EXPECT_EQ(got, nullptr);
    // The source leaves with the graph, its clock not taken back by the caller.
  }
  IReferenceClock* got = &clock;
  ASSERT_EQ(source->GetSyncSource(&got), S_OK);
  EXPECT_EQ(got, nullptr);
  EXPECT_EQ(clock.references, 1);
  source->Release();
  sink->Release();
}

// A filter's events come out of IMediaEvent in the order sent; the handle shows the queue.
TEST_F(GraphDriverTest, FilterEventsComeOutOfTheGraphsEventInterface) {
  HRESULT hr = S_OK;
  RecordingSink* sink = RecordingSink::Create({}, &hr);
  {
    TestGraph graph;
    ASSERT_EQ(graph.Created(), S_OK);
    const ComRef<IMediaEvent> events = Query<IMediaEvent>(graph.Graph(), IID_IMediaEvent);
    ASSERT_TRUE(events);
    OAEVENT handle = 0;
    ASSERT_EQ(events->GetEventHandle(&handle), S_OK);
    const auto queued = reinterpret_cast<HANDLE>(handle);
    // The three presets show that a GetEvent() that finds nothing still clears its outputs to 0.
    LONG code = -1;
    LONG_PTR param1 = -1;
    LONG_PTR param2 = -1;
    EXPECT_EQ(events->GetEvent(&code, &param1, &param2, 0), E_ABORT);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(param1, 0);
    EXPECT_EQ(param2, 0);
    EXPECT_EQ(events->WaitForCompletion(1, &code), E_ABORT);
    EXPECT_EQ(WaitForSingleObject(queued, 0), WAIT_TIMEOUT);

    ASSERT_EQ(graph.AddFilter(sink, L"sink"), S_OK);
    // The graph was never run: events are queued in any state. The distinct parameters show that
    // each event keeps its own pair.
    EXPECT_EQ(sink->NotifyEvent(EC_ERRORABORT, 5, 6), S_OK);
    EXPECT_EQ(sink->NotifyEvent(EC_COMPLETE, 7, 8), S_OK);
    EXPECT_EQ(WaitForSingleObject(queued, 0), WAIT_OBJECT_0);
    // The first of the stream's ends; the queue keeps it.
    EXPECT_EQ(events->WaitForCompletion(kWaitMs, &code), S_OK);
    EXPECT_EQ(code, EC_ERRORABORT);
    ASSERT_EQ(events->GetEvent(&code, &param1, &param2, 0), S_OK);
    EXPECT_EQ(code, EC_ERRORABORT);
    EXPECT_EQ(param1, 5);
    EXPECT_EQ(param2, 6);
    // One event is still queued, so the handle stays signalled. It is reset only when the second
    // GetEvent() empties the queue.
    EXPECT_EQ(WaitForSingleObject(queued, 0), WAIT_OBJECT_0);
    ASSERT_EQ(events->GetEvent(&code, &param1, &param2, kWaitMs), S_OK);
    EXPECT_EQ(code, EC_COMPLETE);
    EXPECT_EQ(param1, 7);
    EXPECT_EQ(param2, 8);
    EXPECT_EQ(WaitForSingleObject(queued, 0), WAIT_TIMEOUT);

    IBaseFilter* found = nullptr;
    ASSERT_EQ(graph.Graph()->FindFilterByName(L"sink", &found), S_OK);
    EXPECT_EQ(found, static_cast<IBaseFilter*>(sink));
    found->Release();
    FILTER_INFO info{};
    ASSERT_EQ(sink->QueryFilterInfo(&info), S_OK);
    EXPECT_EQ(std::wstring(info.achName), L"sink");
    EXPECT_EQ(info.pGraph, static_cast<IFilterGraph*>(graph.Graph()));
    // QueryFilterInfo() returns the graph with a reference added, which the caller must give back.
    // After RemoveFilter() the pointer is null and there is nothing to release.
    if (info.pGraph != nullptr) info.pGraph->Release();
    ASSERT_EQ(graph.RemoveFilter(sink), S_OK);
    ASSERT_EQ(sink->QueryFilterInfo(&info), S_OK);
    EXPECT_EQ(info.pGraph, nullptr);
    EXPECT_EQ(sink->NotifyEvent(EC_COMPLETE, 0, 0), S_OK);  // outside a graph: nobody to tell
    // The notification sent after the removal succeeded but reached no queue.
    EXPECT_EQ(events->GetEvent(&code, &param1, &param2, 0), E_ABORT);
  }
  sink->Release();
}

// An event sent from another thread ends a wait that began before it.
TEST_F(GraphDriverTest, AWaitForAnEventEndsWhenItIsSent) {
  HRESULT hr = S_OK;
  RecordingSink* sink = RecordingSink::Create({}, &hr);
  {
    TestGraph graph;
    ASSERT_EQ(graph.Created(), S_OK);
    ASSERT_EQ(graph.AddFilter(sink, L"sink"), S_OK);
    const ComRef<IMediaEvent> events = Query<IMediaEvent>(graph.Graph(), IID_IMediaEvent);
    // The sleep gives the main thread time to enter its wait first. If the event did come earlier,
    // it would be found in the queue and the test would still pass.
    std::thread sender([sink] {
      Sleep(20);
      sink->NotifyEvent(EC_USERABORT, 0, 0);
    });
    LONG code = 0;
    // INFINITE becomes -1 as a LONG, which means wait without limit. This wait ends only through
    // the sender's event.
    EXPECT_EQ(events->WaitForCompletion(static_cast<LONG>(INFINITE), &code), S_OK);
    EXPECT_EQ(code, EC_USERABORT);
    // The thread uses the sink and, through it, the graph, so it must finish before either goes
    // away.
    sender.join();
    const std::vector<GraphEvent> seen = graph.Events();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].code, EC_USERABORT);
  }
  sink->Release();
}

struct CuttingCase {
  std::string name;
  std::size_t bytes;
  long bufferBytes;
  bool timeStamps;
  bool waveFormat;  // false: a format block that gives no byte rate
  // The expected length of each buffer in order. They add up to `bytes`, and their number is the
  // expected sample count.
  std::vector<long> lengths;
};

// Takes its parameter through WithParamInterface because the fixture already derives from Test.
// The leak check thus covers these cases too.
class SourceCuttingTest : public GraphDriverTest,
                          public ::testing::WithParamInterface<CuttingCase> {};

TEST_P(SourceCuttingTest, BuffersAndTimes) {
  const CuttingCase& c = GetParam();
  PcmSourceConfig config = Source(c.bytes, c.bufferBytes);
  config.timeStamps = c.timeStamps;
  // A nonzero first start shows that the stamps are offset by it and do not simply count from 0.
  config.firstStart = 1000;
  // The format block stays in place but is no longer marked as a wave format, so the source has no
  // byte rate from which to work out times.
  if (!c.waveFormat) config.type.SetFormatType(&GUID_NULL);
  HRESULT hr = S_OK;
  PcmSourceFilter* source = PcmSourceFilter::Create(std::move(config), &hr);
  RecordingSink* sink = RecordingSink::Create({}, &hr);
  {
    TestGraph graph;
    ASSERT_EQ(graph.Created(), S_OK);
    ASSERT_EQ(graph.AddFilter(source, L"source"), S_OK);
    ASSERT_EQ(graph.AddFilter(sink, L"sink"), S_OK);
    ASSERT_EQ(graph.Connect(source, 0, sink, 0), S_OK);
    ASSERT_EQ(graph.Run(), S_OK);
    ASSERT_TRUE(sink->WaitForEndOfStream(kWaitMs));
    ASSERT_EQ(graph.Stop(), S_OK);
  }
  // Read after the graph is gone. The test's own reference keeps the sink and its record alive.
  const std::vector<ReceivedSample> got = sink->Samples();
  ASSERT_EQ(got.size(), c.lengths.size());
  long offset = 0;
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].length, c.lengths[i]);
    if (c.timeStamps && c.waveFormat) {
      EXPECT_EQ(got[i].timeResult, S_OK);
      // Times come from the total byte offset, so rounding does not build up. In the case "Even" a
      // buffer lasts 52083.33 units: the second starts at 1000 + 52083 = 53083, and the third
      // stops at 1000 + 156250 = 157250, where adding three rounded durations would give 157249.
      // The stop of one buffer equals the start of the next.
      EXPECT_EQ(got[i].start, 1000 + static_cast<REFERENCE_TIME>(offset) * 10000000 / 192000);
      EXPECT_EQ(got[i].stop,
                1000 + static_cast<REFERENCE_TIME>(offset + c.lengths[i]) * 10000000 / 192000);
    } else {
      EXPECT_EQ(got[i].timeResult, VFW_E_SAMPLE_TIME_NOT_SET);
    }
    offset += c.lengths[i];
  }
  // Holds for the empty input as well: no samples arrive, but the end of the stream is still sent,
  // and the wait above relies on it.
  EXPECT_EQ(sink->EndOfStreamCount(), 1);
  source->Release();
  sink->Release();
}

INSTANTIATE_TEST_SUITE_P(Cases, SourceCuttingTest,
                         ::testing::ValuesIn(std::vector<CuttingCase>{
                             {"Even", 3000, 1000, true, true, {1000, 1000, 1000}},
                             {"ShortLast", 2500, 1000, true, true, {1000, 1000, 500}},
                             {"OneSmall", 7, 4096, true, true, {7}},
                             {"Empty", 0, 1000, true, true, {}},
                             {"NoTimeStamps", 2000, 1000, false, true, {1000, 1000}},
                             {"NoRate", 2000, 1000, true, false, {1000, 1000}},
                         }),
                         [](const ::testing::TestParamInfo<CuttingCase>& caseInfo) {
                           return caseInfo.param.name;
                         });

TEST(PcmMediaTypeTest, FormatBlockOfAnyLength) {
  const WAVEFORMATEX format = PcmWaveFormat(44100, 1, 8);
  EXPECT_EQ(format.nBlockAlign, 1);
  EXPECT_EQ(format.nAvgBytesPerSec, 44100u);
  // 16 bytes is the block without cbSize, 18 is a whole WAVEFORMATEX, and 22 has four bytes after
  // it, so cbSize must then be 4.
  for (ULONG bytes : {16u, 18u, 22u}) {
    const CMediaType type = PcmMediaType(format, bytes);
    ASSERT_EQ(type.FormatLength(), bytes);
    const auto* got = reinterpret_cast<const WAVEFORMATEX*>(type.Format());
    EXPECT_EQ(got->nSamplesPerSec, 44100u);
    EXPECT_EQ(got->wBitsPerSample, 8);
    // In a 16-byte block cbSize would lie past the end and must not be read.
    if (bytes >= 18) {
      EXPECT_EQ(got->cbSize, bytes - 18);
    }
    EXPECT_TRUE(*type.FormatType() == FORMAT_WaveFormatEx);
    EXPECT_TRUE(*type.Subtype() == MEDIASUBTYPE_PCM);
  }
  EXPECT_TRUE(PcmMediaType(format) == PcmMediaType(format, 18));
}

// A buffer size of 0 could never cut the data into samples. Create() returns null with the error
// in hr, so there is nothing to release, and the fixture checks that no partly built object is
// left.
TEST_F(GraphDriverTest, SourceRefusesBadConfiguration) {
  PcmSourceConfig config = Source(10, 0);
  HRESULT hr = S_OK;
  EXPECT_EQ(PcmSourceFilter::Create(std::move(config), &hr), nullptr);
  EXPECT_EQ(hr, E_INVALIDARG);
}

}  // namespace

}  // namespace quillfen
