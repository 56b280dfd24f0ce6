// The filter's COM surface under misuse, as a careless or hostile host calls it: null out
// pointers, calls in the wrong state, calls from inside a delivery, releases while streaming.
// Each answers its documented HRESULT, leaves nothing half done, and never crashes or hangs
// (every blocking step has a time-out here, and AddressSanitizer runs these tests for leaks).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "dshow/base_input_pin.h"
#include "dshow/class_factory.h"
#include "dshow/object_count.h"
#include "filter/control_command.h"
#include "filter_graph_fixture.h"
#include "tests/support/allocated_sample.h"

namespace quillfen {

namespace filter_test {

namespace {

template <typename Interface>
Interface* Query(IUnknown* object, REFIID iid) {
  Interface* result = nullptr;
  EXPECT_EQ(object->QueryInterface(iid, reinterpret_cast<void**>(&result)), S_OK);
  return result;
}

IPin* PinOf(IBaseFilter* filter, int index) {
  IEnumPins* pins = nullptr;
  EXPECT_EQ(filter->EnumPins(&pins), S_OK);
  IPin* pin = nullptr;
  for (int i = 0; i <= index; ++i) {
    if (pin != nullptr) pin->Release();
    EXPECT_EQ(pins->Next(1, &pin, nullptr), S_OK);
  }
  pins->Release();
  return pin;
}

// Runs `call` on a thread of its own and fails the test (instead of hanging it) when it has not
// returned within `seconds`.
void WithinSeconds(int seconds, const std::function<void()>& call) {
  auto done = std::async(std::launch::async, call);
  ASSERT_EQ(done.wait_for(std::chrono::seconds(seconds)), std::future_status::ready)
      << "the call did not return: deadlock";
  done.get();
}

struct NullCase {
  const char* name;
  std::function<HRESULT(IBaseFilter* filter, IPin* input, IPin* output)> call;
  HRESULT expected;
};

std::string NameOf(const ::testing::TestParamInfo<NullCase>& info) { return info.param.name; }
void PrintTo(const NullCase& c, std::ostream* os) { *os << c.name; }

class NullOutPointer : public ::testing::TestWithParam<NullCase> {};

TEST_P(NullOutPointer, AnswersWithoutWriting) {
  FilterRef filter;
  IPin* input = PinOf(filter.base(), 0);
  IPin* output = PinOf(filter.base(), 1);
  EXPECT_EQ(GetParam().call(filter.base(), input, output), GetParam().expected);
  input->Release();
  output->Release();
}

IMemInputPin* MemInput(IPin* pin) { return Query<IMemInputPin>(pin, IID_IMemInputPin); }

template <typename Interface>
HRESULT OnInterface(IBaseFilter* filter, REFIID iid, const std::function<HRESULT(Interface*)>& f) {
  Interface* object = Query<Interface>(filter, iid);
  const HRESULT hr = f(object);
  object->Release();
  return hr;
}

const NullCase kNullCases[] = {
    {"QueryInterface",
     [](IBaseFilter* f, IPin*, IPin*) { return f->QueryInterface(IID_IUnknown, nullptr); },
     E_POINTER},
    {"GetClassID", [](IBaseFilter* f, IPin*, IPin*) { return f->GetClassID(nullptr); }, E_POINTER},
    {"GetState", [](IBaseFilter* f, IPin*, IPin*) { return f->GetState(0, nullptr); }, E_POINTER},
    {"GetSyncSource", [](IBaseFilter* f, IPin*, IPin*) { return f->GetSyncSource(nullptr); },
     E_POINTER},
    {"EnumPins", [](IBaseFilter* f, IPin*, IPin*) { return f->EnumPins(nullptr); }, E_POINTER},
    {"FindPinOut", [](IBaseFilter* f, IPin*, IPin*) { return f->FindPin(L"In", nullptr); },
     E_POINTER},
    {"FindPinId",
     [](IBaseFilter* f, IPin*, IPin*) {
       IPin* pin = nullptr;
       return f->FindPin(nullptr, &pin);
     },
     E_POINTER},
    {"QueryFilterInfo", [](IBaseFilter* f, IPin*, IPin*) { return f->QueryFilterInfo(nullptr); },
     E_POINTER},
    {"QueryVendorInfo", [](IBaseFilter* f, IPin*, IPin*) { return f->QueryVendorInfo(nullptr); },
     E_POINTER},
    {"GetTime",
     [](IBaseFilter* f, IPin*, IPin*) {
       return OnInterface<IReferenceClock>(f, IID_IReferenceClock,
                                           [](IReferenceClock* c) { return c->GetTime(nullptr); });
     },
     E_POINTER},
    {"AdviseTimeCookie",
     [](IBaseFilter* f, IPin*, IPin*) {
       return OnInterface<IReferenceClock>(f, IID_IReferenceClock, [](IReferenceClock* c) {
         return c->AdviseTime(0, 10000000, 0, nullptr);
       });
     },
     E_POINTER},
    {"AdvisePeriodicCookie",
     [](IBaseFilter* f, IPin*, IPin*) {
       return OnInterface<IReferenceClock>(f, IID_IReferenceClock, [](IReferenceClock* c) {
         return c->AdvisePeriodic(10000000, 10000000, 0, nullptr);
       });
     },
     E_POINTER},
    {"InputConnectedTo", [](IBaseFilter*, IPin* in, IPin*) { return in->ConnectedTo(nullptr); },
     E_POINTER},
    {"InputConnectionMediaType",
     [](IBaseFilter*, IPin* in, IPin*) { return in->ConnectionMediaType(nullptr); }, E_POINTER},
    {"InputQueryPinInfo", [](IBaseFilter*, IPin* in, IPin*) { return in->QueryPinInfo(nullptr); },
     E_POINTER},
    {"InputQueryDirection",
     [](IBaseFilter*, IPin* in, IPin*) { return in->QueryDirection(nullptr); }, E_POINTER},
    {"InputQueryId", [](IBaseFilter*, IPin* in, IPin*) { return in->QueryId(nullptr); }, E_POINTER},
    {"InputEnumMediaTypes",
     [](IBaseFilter*, IPin* in, IPin*) { return in->EnumMediaTypes(nullptr); }, E_POINTER},
    {"InputConnectNull",
     [](IBaseFilter*, IPin* in, IPin*) { return in->Connect(nullptr, nullptr); }, E_POINTER},
    {"InputReceiveConnectionNull",
     [](IBaseFilter*, IPin* in, IPin*) { return in->ReceiveConnection(nullptr, nullptr); },
     E_POINTER},
    {"OutputConnectNull",
     [](IBaseFilter*, IPin*, IPin* out) { return out->Connect(nullptr, nullptr); }, E_POINTER},
    {"OutputQueryPinInfo",
     [](IBaseFilter*, IPin*, IPin* out) { return out->QueryPinInfo(nullptr); }, E_POINTER},
    {"GetAllocator",
     [](IBaseFilter*, IPin* in, IPin*) {
       IMemInputPin* mem = MemInput(in);
       const HRESULT hr = mem->GetAllocator(nullptr);
       mem->Release();
       return hr;
     },
     E_POINTER},
    {"NotifyAllocatorNull",
     [](IBaseFilter*, IPin* in, IPin*) {
       IMemInputPin* mem = MemInput(in);
       const HRESULT hr = mem->NotifyAllocator(nullptr, FALSE);
       mem->Release();
       return hr;
     },
     E_POINTER},
    {"ReceiveNull",
     [](IBaseFilter*, IPin* in, IPin*) {
       IMemInputPin* mem = MemInput(in);
       const HRESULT hr = mem->Receive(nullptr);
       mem->Release();
       return hr;
     },
     E_POINTER},
    {"ReceiveMultipleNull",
     [](IBaseFilter*, IPin* in, IPin*) {
       IMemInputPin* mem = MemInput(in);
       long processed = 0;
       const HRESULT hr = mem->ReceiveMultiple(nullptr, 1, &processed);
       mem->Release();
       return hr;
     },
     E_POINTER},
    {"EnumPinsNextNullArray",
     [](IBaseFilter* f, IPin*, IPin*) {
       IEnumPins* pins = nullptr;
       f->EnumPins(&pins);
       const HRESULT hr = pins->Next(1, nullptr, nullptr);
       pins->Release();
       return hr;
     },
     E_POINTER},
    {"EnumPinsNextManyNoCount",
     [](IBaseFilter* f, IPin*, IPin*) {
       IEnumPins* pins = nullptr;
       f->EnumPins(&pins);
       IPin* got[2] = {};
       const HRESULT hr = pins->Next(2, got, nullptr);
       pins->Release();
       return hr;
     },
     E_POINTER},
    {"EnumPinsClone",
     [](IBaseFilter* f, IPin*, IPin*) {
       IEnumPins* pins = nullptr;
       f->EnumPins(&pins);
       const HRESULT hr = pins->Clone(nullptr);
       pins->Release();
       return hr;
     },
     E_POINTER},
    {"EnumMediaTypesOfAnUnconnectedPin",
     [](IBaseFilter*, IPin* in, IPin* out) {
       // The pins offer their peers' types: with no peer there is no enumerator.
       IEnumMediaTypes* types = reinterpret_cast<IEnumMediaTypes*>(1);
       const HRESULT hr = in->EnumMediaTypes(&types);
       if (types != nullptr || out->EnumMediaTypes(&types) != hr || types != nullptr) return E_FAIL;
       return hr;
     },
     VFW_E_NOT_CONNECTED},
    {"QualityNotifyBeforeStreaming",
     [](IBaseFilter*, IPin*, IPin* out) {
       // Before the first start of streaming no quality sink is set: the message is refused.
       IQualityControl* quality = nullptr;
       if (out->QueryInterface(IID_IQualityControl, reinterpret_cast<void**>(&quality)) != S_OK) {
         return E_NOINTERFACE;
       }
       const HRESULT hr = quality->Notify(nullptr, Quality{});
       quality->Release();
       return hr;
     },
     VFW_E_NOT_FOUND},
};

INSTANTIATE_TEST_SUITE_P(Filter, NullOutPointer, ::testing::ValuesIn(kNullCases), NameOf);

TEST(WrongState, ReceiveBeforeConnectAndWhileStopped) {
  qf_test::AllocatedSample sample;
  {
    FilterRef filter;
    IPin* input = PinOf(filter.base(), 0);
    IMemInputPin* mem = MemInput(input);
    EXPECT_EQ(mem->Receive(sample.get()), VFW_E_NOT_CONNECTED);
    mem->Release();
    input->Release();
  }
  {
    FilterGraph graph(SourceConfig(StereoTone(480)));  // connected, never run
    IPin* input = PinOf(graph.filter().base(), 0);
    IMemInputPin* mem = MemInput(input);
    EXPECT_EQ(mem->Receive(sample.get()), VFW_E_WRONG_STATE);
    mem->Release();
    input->Release();
  }
}

TEST(WrongState, StateChangesWithoutConnectionsAndRunWithoutPause) {
  FilterRef filter;
  IBaseFilter* base = filter.base();
  FILTER_STATE state = State_Running;
  // Run straight from Stopped passes through Paused, and repeated changes are harmless.
  EXPECT_EQ(base->Run(0), S_OK);
  EXPECT_EQ(base->GetState(0, &state), S_OK);
  EXPECT_EQ(state, State_Running);
  EXPECT_EQ(base->Run(0), S_OK);
  EXPECT_EQ(base->Pause(), S_OK);
  EXPECT_EQ(base->Stop(), S_OK);
  EXPECT_EQ(base->Stop(), S_OK);
  EXPECT_EQ(base->GetState(0, &state), S_OK);
  EXPECT_EQ(state, State_Stopped);
}

TEST(WrongState, ControlCommandsWhileStoppedAndUnknownCodes) {
  FilterRef filter;
  // Unknown codes and a stop with nothing running change nothing and answer S_OK.
  for (long code : {0L, 4L, -1L, 0x7FFFFFFFL}) {
    EXPECT_EQ(filter.Notify(code, 0, 0), S_OK);
  }
  EXPECT_EQ(filter->FrontEnd().captureFlag(), 0);
  // A start whose file cannot be created leaves the filter Idle.
  char path[] = "/nonexistent-folder/for/this/capture.mpa";
  std::int64_t start = -1;
  EXPECT_EQ(filter.Command(ControlCommand::kStartOrStop, reinterpret_cast<LONG_PTR>(path),
                           reinterpret_cast<LONG_PTR>(&start)),
            S_OK);
  EXPECT_EQ(filter->FrontEnd().captureFlag(), 0);
  EXPECT_EQ(start, -1);
}

// A graph that streams while the control thread starts and stops captures, the graph's thread
// pauses and stops, and the last reference goes while a buffer may be inside the filter.
TEST(Streaming, ReleaseWhileStreamingAndCommandsDuringStop) {
  ScratchDir dir;
  const LONG objectsBefore = CModuleCounts::ObjectsActive();
  for (int round = 0; round < 3; ++round) {
    WithinSeconds(30, [&] {
      auto graph = std::make_unique<FilterGraph>(SourceConfig(StereoTone(48000 * 2)), true, "",
                                                 RecordingSinkConfig{}, [](DWORD) {});
      ASSERT_EQ(graph->driver().Run(), S_OK);
      std::vector<char> path = PathBuffer(dir.File("release" + std::to_string(round) + ".wav"));
      graph->filter().Command(ControlCommand::kSetAudioMode, 1);
      graph->filter().Command(ControlCommand::kStartOrStop, reinterpret_cast<LONG_PTR>(path.data()),
                              0);
      std::thread stopper([&] { graph->driver().Stop(); });
      // A stop command while the graph stops: no deadlock between the control and graph threads.
      graph->filter().Command(ControlCommand::kStartOrStop, 0, 0);
      stopper.join();
      graph.reset();  // every reference goes
    });
    EXPECT_EQ(CModuleCounts::ObjectsActive(), objectsBefore) << "round " << round;
  }
}

// ---- The class factory --------------------------------------------------------------------

// The module's entry for the filter, as the module lists it.
const CFactoryTemplate kFilterTemplate{
    L"DVD Quillfen", &CLSID_QuillfenFilter,
    static_cast<LPFNNewCOMObject>(&CMpaCaptureFilter::CreateInstance), nullptr, nullptr};

// An outer object that answers nothing and counts nothing.
class InertOuter final : public IUnknown {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** ppv) override {
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
};

TEST(Factory, RefusesWhatItCannotAnswerAndLeavesNothingAlive) {
  const LONG objects = CModuleCounts::ObjectsActive();
  auto* factory = new CClassFactory(&kFilterTemplate);
  factory->AddRef();
  InertOuter outer;
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_IBaseFilter, nullptr), E_POINTER);
  EXPECT_EQ(factory->CreateInstance(&outer, IID_IBaseFilter, nullptr), E_POINTER);
  void* object = reinterpret_cast<void*>(1);
  // Aggregation hands out the inner IUnknown only.
  EXPECT_EQ(factory->CreateInstance(&outer, IID_IMediaEventSink, &object), E_NOINTERFACE);
  EXPECT_EQ(object, nullptr);
  // An interface the filter does not have: the new object goes again at once.
  object = reinterpret_cast<void*>(1);
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_IQualityControl, &object), E_NOINTERFACE);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(factory->Release(), 0u);
  EXPECT_EQ(CModuleCounts::ObjectsActive(), objects);
}

TEST(Factory, LockServerCountsAndAnExtraUnlockCancelsNoLock) {
  auto* factory = new CClassFactory(&kFilterTemplate);
  factory->AddRef();
  const LONG locks = CModuleCounts::ServerLocks();
  EXPECT_EQ(factory->LockServer(TRUE), S_OK);
  EXPECT_EQ(factory->LockServer(TRUE), S_OK);
  EXPECT_EQ(CModuleCounts::ServerLocks(), locks + 2);
  EXPECT_EQ(factory->LockServer(FALSE), S_OK);
  EXPECT_EQ(factory->LockServer(FALSE), S_OK);
  EXPECT_EQ(CModuleCounts::ServerLocks(), locks);
  factory->Release();
  // A client that unlocks once too often must not take away the lock another client holds
  // next: the module would otherwise be unloaded under it.
  EXPECT_EQ(locks, 0);
  CModuleCounts::LockServer(FALSE);
  EXPECT_EQ(CModuleCounts::ServerLocks(), 0);
  CModuleCounts::LockServer(TRUE);
  EXPECT_EQ(CanUnloadModuleNow(), S_FALSE) << "a lock is held";
  CModuleCounts::LockServer(FALSE);
  EXPECT_EQ(CanUnloadModuleNow(), S_OK);
}

// ---- Calls from inside a delivery downstream ---------------------------------------------

// A renderer whose Receive runs `onReceive` (with the number of the buffer, from 0) before it
// records the buffer's bytes: a downstream filter that calls back into the graph.
class CallingSink final : public CBaseFilter {
 public:
  explicit CallingSink(std::function<void(int)> onReceive)
      : CBaseFilter("calling sink", nullptr, &lock_, CLSID_NULL), onReceive_(std::move(onReceive)) {
    HRESULT hr = S_OK;
    pin_ = new Pin(this, &hr);
    AddRef();
  }
  ~CallingSink() override { delete pin_; }
  int GetPinCount() override { return 1; }
  CBasePin* GetPin(int n) override { return n == 0 ? pin_ : nullptr; }
  // Bytes of every buffer received, in order.
  std::vector<std::string> Received() const {
    std::lock_guard<std::mutex> guard(receivedLock_);
    return received_;
  }

 private:
  class Pin final : public CBaseInputPin {
   public:
    Pin(CallingSink* sink, HRESULT* phr)
        : CBaseInputPin("calling sink pin", sink, &sink->lock_, phr, L"Input"), sink_(sink) {}
    HRESULT CheckMediaType(const CMediaType*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Receive(IMediaSample* sample) override {
      const HRESULT hr = CBaseInputPin::Receive(sample);
      if (hr != S_OK) return hr;
      BYTE* data = nullptr;
      sample->GetPointer(&data);
      int index;
      {
        std::lock_guard<std::mutex> guard(sink_->receivedLock_);
        index = static_cast<int>(sink_->received_.size());
        sink_->received_.emplace_back(reinterpret_cast<const char*>(data),
                                      static_cast<std::size_t>(sample->GetActualDataLength()));
      }
      sink_->onReceive_(index);
      return S_OK;
    }

   private:
    CallingSink* sink_;
  };

  CCritSec lock_;
  Pin* pin_ = nullptr;
  std::function<void(int)> onReceive_;
  mutable std::mutex receivedLock_;
  std::vector<std::string> received_;
};

// Source (40 buffers of 20 ms) -> filter -> a calling sink in a graph; the filter's stops do
// not wait. Destroyed, it stops the graph and lets every reference go.
class CallingGraph {
 public:
  explicit CallingGraph(std::function<void(int)> onReceive)
      : filter_([](DWORD) {}), sink_(new CallingSink(std::move(onReceive))) {
    HRESULT hr = S_OK;
    EXPECT_EQ(driver_.Created(), S_OK);
    PcmSourceConfig config = SourceConfig(StereoTone(960 * 40));
    config.firstStart = 0;
    source_ = PcmSourceFilter::Create(std::move(config), &hr);
    EXPECT_EQ(driver_.AddFilter(source_, L"source"), S_OK);
    EXPECT_EQ(driver_.AddFilter(filter_.base(), L"DVD Quillfen"), S_OK);
    EXPECT_EQ(driver_.AddFilter(sink_, L"calling sink"), S_OK);
    EXPECT_EQ(driver_.Connect(source_, 0, filter_.base(), 0), S_OK);
    EXPECT_EQ(driver_.Connect(filter_.base(), 1, sink_, 0), S_OK);
  }
  ~CallingGraph() {
    driver_.Stop();
    sink_->Release();
    source_->Release();
  }
  TestGraph& driver() { return driver_; }
  const FilterRef& filter() const { return filter_; }
  PcmSourceFilter* source() const { return source_; }
  CallingSink* sink() const { return sink_; }

 private:
  TestGraph driver_;
  FilterRef filter_;
  PcmSourceFilter* source_ = nullptr;
  CallingSink* sink_ = nullptr;
};

TEST(Reentrant, ControlCommandsFromInsideADeliveryDownstream) {
  ScratchDir dir;
  std::vector<char> path = PathBuffer(dir.File("inside.mp2"));
  const FilterRef* filter = nullptr;
  void* block = nullptr;
  std::unique_ptr<CallingGraph> graph;
  graph = std::make_unique<CallingGraph>([&](int index) {
    if (index == 2) filter->Command(ControlCommand::kSetAudioMode, 1);
    if (index == 3) {
      filter->Command(ControlCommand::kSetBitrate, reinterpret_cast<LONG_PTR>(&block), 9);
    }
    // Buffer 5 has passed the intake before it comes here: the capture starts with buffer 6.
    if (index == 5) {
      filter->Command(ControlCommand::kStartOrStop, reinterpret_cast<LONG_PTR>(path.data()), 0);
    }
    if (index == 30) filter->Command(ControlCommand::kStartOrStop, 0, 0);  // 6 to 30 captured
  });
  filter = &graph->filter();
  WithinSeconds(30, [&] {
    ASSERT_EQ(graph->driver().Run(), S_OK);
    ASSERT_TRUE(graph->source()->WaitUntilDone(20000));
    ASSERT_EQ(graph->driver().Stop(), S_OK);
  });
  EXPECT_NE(block, nullptr);
  EXPECT_EQ(graph->filter()->FrontEnd().captureFlag(), 0);
  const std::vector<std::string> received = graph->sink()->Received();
  ASSERT_EQ(received.size(), 40u) << "every buffer went on downstream";
  std::string expected;
  for (int k = 6; k <= 30; ++k) expected += received[static_cast<std::size_t>(k)];
  const std::string file = ReadFile(dir.File("inside.wav"));
  ASSERT_EQ(file.size(), 44 + expected.size());
  EXPECT_EQ(Le32(file, 40), expected.size());
  EXPECT_EQ(file.substr(44), expected);
}

struct StateChangeCase {
  const char* name;
  std::function<HRESULT(IBaseFilter*)> change;
};
void PrintTo(const StateChangeCase& c, std::ostream* os) { *os << c.name; }

class StateChangeInsideReceive : public ::testing::TestWithParam<StateChangeCase> {};

// A downstream filter changes the filter's state from inside its Receive, while the graph's
// thread may be changing it too: refused at once (the change would take the locks in the
// reverse order, and a Stop would wait for the Receive that called it), and streaming goes on.
TEST_P(StateChangeInsideReceive, IsRefusedWithoutDeadlock) {
  ScratchDir dir;
  std::vector<char> path = PathBuffer(dir.File("changed.mp2"));
  const FilterRef* filter = nullptr;
  std::vector<HRESULT> answers;
  std::unique_ptr<CallingGraph> graph;
  graph = std::make_unique<CallingGraph>([&](int index) {
    if (index % 8 == 4) answers.push_back(GetParam().change(filter->base()));
  });
  filter = &graph->filter();
  graph->filter().Command(ControlCommand::kSetAudioMode, 1);
  graph->filter().Command(ControlCommand::kStartOrStop, reinterpret_cast<LONG_PTR>(path.data()), 0);
  WithinSeconds(30, [&] {
    ASSERT_EQ(graph->driver().Run(), S_OK);
    // The graph's own thread changes the state at the same time.
    std::thread graphThread([&] {
      for (int i = 0; i < 20; ++i) graph->driver().Pause(), graph->driver().Run();
    });
    graphThread.join();
    ASSERT_EQ(graph->driver().Run(), S_OK);
    ASSERT_TRUE(graph->source()->WaitUntilDone(20000));
    graph->driver().Stop();
    graph->filter().Command(ControlCommand::kStartOrStop, 0, 0);
  });
  ASSERT_FALSE(answers.empty());
  for (HRESULT hr : answers) EXPECT_EQ(hr, VFW_E_WRONG_STATE);
  // The capture holds whole buffers and a header that says so.
  const std::string file = ReadFile(dir.File("changed.wav"));
  ASSERT_GE(file.size(), 44u);
  EXPECT_EQ(Le32(file, 40), file.size() - 44);
  EXPECT_EQ((file.size() - 44) % kBufferBytes, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Filter, StateChangeInsideReceive,
    ::testing::Values(StateChangeCase{"Stop", [](IBaseFilter* f) { return f->Stop(); }},
                      StateChangeCase{"Pause", [](IBaseFilter* f) { return f->Pause(); }},
                      StateChangeCase{"Run", [](IBaseFilter* f) { return f->Run(0); }}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace

}  // namespace filter_test

}  // namespace quillfen
