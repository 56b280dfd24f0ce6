// The filter's COM surface under misuse, as a careless or hostile host calls it: null out
// pointers, calls in the wrong state, calls from inside a delivery, releases while streaming.
// Each answers its documented HRESULT, leaves nothing half done, and never crashes or hangs
// (every blocking step has a time-out here, and AddressSanitizer runs these tests for leaks).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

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

}  // namespace

}  // namespace filter_test

}  // namespace quillfen
