// A host's road to the filter on Linux: register the module, create the filter by class id
// (the registry's InprocServer32 path, loaded by COM) and capture with it. The capture must be
// the same, byte for byte, as one made with a filter created directly.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "filter/control_command.h"
#include "filter/mpa_capture_filter.h"
#include "tests/module/module_library.h"
#include "tests/module/registry_reading.h"
#include "tests/support/mpa_stream.h"
#include "tests/support/recording_sink.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/signal_generators.h"
#include "tests/support/test_files.h"
#include "tests/support/test_graph.h"
#include "tools/graph/pcm_source_filter.h"

namespace quillfen::module_test {
namespace {

std::vector<BYTE> MusicBytes(int pairs) {
  const std::vector<std::int16_t> samples =
      qf_test::GenerateSignal(qf_test::SignalKind::kMusicLike, 48000, pairs);
  std::vector<BYTE> bytes;
  bytes.reserve(samples.size() * 2);
  for (std::int16_t sample : samples) {
    // Goes through the unsigned type so that the shift works on the plain 16 bits, and writes the
    // low byte first whatever the machine's byte order: -2 is 0xFFFE and becomes FE FF.
    const auto word = static_cast<std::uint16_t>(sample);
    bytes.push_back(static_cast<BYTE>(word & 0xFF));
    bytes.push_back(static_cast<BYTE>(word >> 8));
  }
  return bytes;
}

HRESULT Command(IBaseFilter* filter, ControlCommand command, LONG_PTR param1) {
  // The interface is asked for anew at each call and given back at once, so a command leaves no
  // reference on the filter.
  IMediaEventSink* sink = nullptr;
  HRESULT hr = filter->QueryInterface(IID_IMediaEventSink, reinterpret_cast<void**>(&sink));
  if (FAILED(hr)) return hr;
  hr = sink->Notify(EventCode(command), param1, 0);
  sink->Release();
  return hr;
}

// PCM source -> `filter` -> sink, an MPEG capture of `pcm` to `path`; the file's bytes. The
// capture is stopped after the graph, so the stop finishes the file without a wait.
std::string CaptureWith(IBaseFilter* filter, const std::vector<BYTE>& pcm,
                        const std::string& path) {
  // The start command carries the address of this buffer, not a copy of the text. It therefore
  // stands outside the block, outliving the graph and the capture, and the file is read back by
  // the name it holds at the end.
  std::vector<char> pathBuffer = qf_test::PathBuffer(path);
  {
    qf_test::TestGraph driver;
    EXPECT_EQ(driver.Created(), S_OK);
    PcmSourceConfig config;
    config.type = PcmMediaType(PcmWaveFormat(48000, 2, 16));
    config.data = pcm;
    // 3840 bytes are 960 pairs of 4 bytes, 20 ms at 48 kHz; the rate below is 48000 * 4 bytes a
    // second. The 72 000 pairs of the test make 288 000 bytes, thus 75 buffers.
    config.bufferBytes = 3840;
    config.bytesPerSecond = 192000;
    HRESULT hr = S_OK;
    PcmSourceFilter* source = PcmSourceFilter::Create(std::move(config), &hr);
    EXPECT_EQ(hr, S_OK);
    qf_test::RecordingSink* sink = qf_test::RecordingSink::Create({}, &hr);
    EXPECT_EQ(hr, S_OK);
    EXPECT_EQ(driver.AddFilter(source, L"PCM source"), S_OK);
    EXPECT_EQ(driver.AddFilter(filter, L"DVD Quillfen"), S_OK);
    EXPECT_EQ(driver.AddFilter(sink, L"Recording sink"), S_OK);
    EXPECT_EQ(driver.Connect(source, 0, filter, 0), S_OK);
    EXPECT_EQ(driver.Connect(filter, 1, sink, 0), S_OK);
    // Sent before the graph runs, so that the capture takes in the first buffer; the wait further
    // down keeps the stop from cutting off the last ones. Both captures need the same input for
    // their files to be comparable.
    EXPECT_EQ(Command(filter, ControlCommand::kStartOrStop,
                      reinterpret_cast<LONG_PTR>(pathBuffer.data())),
              S_OK);
    EXPECT_EQ(driver.Run(), S_OK);
    EXPECT_TRUE(source->WaitUntilDone(10000));
    EXPECT_EQ(driver.Stop(), S_OK);
    EXPECT_EQ(Command(filter, ControlCommand::kStartOrStop, 0), S_OK);
    // Gives back only the references made here; `filter` stays the caller's to release.
    sink->Release();
    source->Release();
  }
  return qf_test::ReadFile(pathBuffer.data());
}

bool ModuleIsLoaded() {
  // RTLD_NOLOAD loads nothing and gives a handle only if the module is already there. That handle
  // counts as a reference, so without the dlclose the question itself would keep the module
  // loaded.
  void* handle = dlopen(ModuleFullPath().c_str(), RTLD_LAZY | RTLD_NOLOAD);
  if (handle != nullptr) dlclose(handle);
  return handle != nullptr;
}

using CreateByClassTest = CleanRegistry;

TEST_F(CreateByClassTest, CapturesByteForByteLikeAFilterMadeDirectly) {
  {
    // The block ends the test's own hold on the module. Only the registration is left, so the load
    // seen later is COM's doing.
    ModuleLibrary module;
    ASSERT_EQ(module.RegisterServer(), S_OK);
  }
  ASSERT_FALSE(ModuleIsLoaded());
  const std::vector<BYTE> pcm = MusicBytes(72000);  // 1.5 s
  qf_test::ScratchDir dir;

  IBaseFilter* byClass = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_QuillfenFilter, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                             reinterpret_cast<void**>(&byClass)),
            S_OK);
  ASSERT_NE(byClass, nullptr);
  EXPECT_TRUE(ModuleIsLoaded());
  const std::string viaModule = CaptureWith(byClass, pcm, dir.File("module.mp2"));

  // Still in use: COM keeps the module.
  CoFreeUnusedLibraries();
  EXPECT_TRUE(ModuleIsLoaded());
  byClass->Release();
  CoFreeUnusedLibraries();
  EXPECT_FALSE(ModuleIsLoaded());

  HRESULT hr = S_OK;
  CUnknown* direct = CMpaCaptureFilter::CreateInstance(nullptr, &hr);
  ASSERT_EQ(hr, S_OK);
  IBaseFilter* directFilter = nullptr;
  // This query takes the one reference the test holds on the object, and the Release after the
  // capture gives it back.
  ASSERT_EQ(direct->NonDelegatingUnknown()->QueryInterface(IID_IBaseFilter,
                                                           reinterpret_cast<void**>(&directFilter)),
            S_OK);
  const std::string viaDirect = CaptureWith(directFilter, pcm, dir.File("direct.mp2"));
  directFilter->Release();

  // The stream is parsed first because two equally broken files would compare equal. Of the 66 150
  // pairs, 57 frames of 1152 take 65 664; the remaining 486 do not fill a frame.
  const qf_test::MpaStream stream = qf_test::ParseMpaStream(viaModule);
  EXPECT_EQ(stream.problem, "");
  // 72 000 pairs at 48 kHz are 66 150 at 44.1 kHz: 57 whole frames.
  EXPECT_EQ(stream.frames.size(), 57u);
  EXPECT_EQ(viaModule.size(), viaDirect.size());
  // Compared inside EXPECT_TRUE, so a mismatch does not print two binary files.
  EXPECT_TRUE(viaModule == viaDirect);
}

TEST_F(CreateByClassTest, UnregisteredClassIsNotFound) {
  {
    ModuleLibrary module;
    ASSERT_EQ(module.RegisterServer(), S_OK);
    ASSERT_EQ(module.UnregisterServer(), S_OK);
  }
  // Non-null at first, so that the null below proves the failed creation cleared it.
  IBaseFilter* filter = reinterpret_cast<IBaseFilter*>(1);
  EXPECT_EQ(CoCreateInstance(CLSID_QuillfenFilter, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                             reinterpret_cast<void**>(&filter)),
            REGDB_E_CLASSNOTREG);
  EXPECT_EQ(filter, nullptr);
}

}  // namespace
}  // namespace quillfen::module_test
