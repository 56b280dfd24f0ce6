// The filter in the platform's graph as any DirectShow program meets it, without a command of
// the control channel: IFileSinkFilter names the file (UTF-16) and its kind, and the graph's run
// to its stop writes the bytes a control-channel capture of the same buffers writes; the
// settings go into a memory stream of the platform's own and come back.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "filter/quillfen_capture_settings.h"
#include "filter/quillfen_capture_status.h"
#include "tests/windows/quillfen_chain.h"
#include "tests/windows/wine_test_files.h"

namespace quillfen {

namespace wine_test {

namespace {

// The file type a program passes for `mode`: the Layer II stream, or WAV at the mode's rate.
AM_MEDIA_TYPE FileType(LONG mode, WAVEFORMATEX* format) {
  // Mode 0 leaves `format` untouched and the type without a format block; the two WAV modes attach
  // one.
  AM_MEDIA_TYPE type{};
  type.majortype = MEDIATYPE_Stream;
  type.subtype = mode == 0 ? MEDIASUBTYPE_MPEG1Audio : MEDIASUBTYPE_WAVE;
  if (mode != 0) {
    *format = WAVEFORMATEX{WAVE_FORMAT_PCM, 2, mode == 1 ? 48000u : 44100u, 0, 4, 16, 0};
    // Filled in after the initializer, where it is 0: 48000 pairs of 4 bytes make 192000 bytes per
    // second, 44100 make 176400.
    format->nAvgBytesPerSec = format->nSamplesPerSec * 4;
    type.formattype = FORMAT_WaveFormatEx;
    type.cbFormat = sizeof *format;
    // The type only borrows the caller's `format`, so that variable must outlive each use of the
    // type, and this pointer must not go to CoTaskMemFree.
    type.pbFormat = reinterpret_cast<BYTE*>(format);
  }
  return type;
}

struct KindCase {
  const char* name;
  LONG mode;
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its raw
// bytes.
void PrintTo(const KindCase& c, std::ostream* os) { *os << c.name; }

class FileSinkGraphTest : public ::testing::TestWithParam<KindCase> {};

TEST_P(FileSinkGraphTest, CapturesWhatTheControlChannelCaptures) {
  const KindCase& c = GetParam();
  ScratchFolder folder;
  ASSERT_FALSE(folder.Path().empty());
  // 3840 bytes are 20 ms at 192000 bytes per second, so the second of audio passes as 50 buffers.
  // Both chains are built from this one source, which is what makes their files comparable byte
  // for byte.
  const PcmSourceConfig sent = CountingSource(48000, 1.0, 3840);

  // Declared outside the block because it is needed after the chain is gone: the start puts the
  // name it really uses, with the kind's own extension, into this buffer, and the file is read
  // back under that name.
  std::vector<char> hostPath = folder.PathBuffer("host.mp2");
  {
    QuillfenChain chain(sent);
    ASSERT_EQ(chain.Built(), S_OK);
    ASSERT_EQ(chain.Command(ControlCommand::kSetAudioMode, c.mode, 0), S_OK);
    // Started before the graph runs and stopped after it stops, so the capture covers the whole
    // stream, as the graph's own run-to-stop capture does below.
    ASSERT_EQ(chain.StartCapture(hostPath), S_OK);
    ASSERT_EQ(chain.Graph().Run(), S_OK);
    ASSERT_EQ(chain.WaitUntilStreamed(), S_OK) << chain.Progress();
    ASSERT_EQ(chain.Graph().Stop(), S_OK);
    ASSERT_EQ(chain.StopCapture(), S_OK);
  }
  const std::string host = ReadWholeFile(std::string(hostPath.data()));
  // More than a bare 44-byte WAV header, so that the comparison below cannot pass on two files
  // without audio.
  ASSERT_GT(host.size(), 44u);

  // A name no 8-bit code page of Western Windows spells, kept exactly (no extension rewrite).
  const std::wstring name = folder.WidePath(L"Запись ü \u4E2D.mp2");
  QuillfenChain chain(sent);
  ASSERT_EQ(chain.Built(), S_OK);
  IFileSinkFilter* sink = nullptr;
  ASSERT_EQ(chain.Filter()->QueryInterface(IID_IFileSinkFilter, reinterpret_cast<void**>(&sink)),
            S_OK);
  WAVEFORMATEX format{};
  const AM_MEDIA_TYPE type = FileType(c.mode, &format);
  // The name has to be set before the run; no StartCapture or StopCapture follows, and the file is
  // complete once the graph's Stop returns.
  ASSERT_EQ(sink->SetFileName(name.c_str(), &type), S_OK);
  ASSERT_EQ(chain.Graph().Run(), S_OK);
  ASSERT_EQ(chain.WaitUntilStreamed(), S_OK) << chain.Progress();
  ASSERT_EQ(chain.Graph().Stop(), S_OK);
  // Compared inside EXPECT_TRUE so that a mismatch prints the message and not two whole binary
  // files.
  EXPECT_TRUE(ReadWholeFile(name) == host) << "the graph's file differs from the host's";

  IQuillfenCaptureStatus* status = nullptr;
  ASSERT_EQ(
      chain.Filter()->QueryInterface(IID_IQuillfenCaptureStatus, reinterpret_cast<void**>(&status)),
      S_OK);
  QuillfenCaptureStatus now{};
  EXPECT_EQ(status->GetCaptureStatus(&now), S_OK);
  EXPECT_EQ(now.state, QUILLFEN_CAPTURE_FINISHED);
  EXPECT_EQ(now.origin, QUILLFEN_ORIGIN_GRAPH);
  EXPECT_EQ(now.bytes, static_cast<LONGLONG>(host.size()));
  // The file name alone has 14 characters, too many for 8 bytes, so the call must report the
  // failed translation and not a short buffer. `length` starts at 1 to show that the call itself
  // sets it to 0.
  char path[8];
  DWORD length = 1;
  EXPECT_EQ(status->GetCapturePath(path, sizeof path, &length),
            HRESULT_FROM_WIN32(ERROR_NO_UNICODE_TRANSLATION));
  EXPECT_EQ(length, 0u);
  status->Release();
  sink->Release();
}

INSTANTIATE_TEST_SUITE_P(Kinds, FileSinkGraphTest,
                         ::testing::Values(KindCase{"Mpeg", 0}, KindCase{"Wav48", 1},
                                           KindCase{"Wav44", 2}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(FileSinkGraphTest, GetCurFileGivesBackTheWideNameAndTheType) {
  QuillfenChain chain(CountingSource(48000, 0.1, 4800));
  ASSERT_EQ(chain.Built(), S_OK);
  IFileSinkFilter* sink = nullptr;
  ASSERT_EQ(chain.Filter()->QueryInterface(IID_IFileSinkFilter, reinterpret_cast<void**>(&sink)),
            S_OK);
  LPOLESTR file = nullptr;
  AM_MEDIA_TYPE type{};
  // Before a name is set there is nothing to give back, and the call fails.
  EXPECT_EQ(sink->GetCurFile(&file, &type), E_FAIL);
  // The last character before the extension lies beyond 16 bits and takes two UTF-16 units, D83C
  // DFB5; both must survive. The graph is never run here, so the name is only stored and returned.
  const std::wstring name = L"C:\\Mitschnitte\\Фильтр ü \U0001F3B5.wav";
  WAVEFORMATEX format{};
  const AM_MEDIA_TYPE wav44 = FileType(2, &format);
  ASSERT_EQ(sink->SetFileName(name.c_str(), &wav44), S_OK);
  ASSERT_EQ(sink->GetCurFile(&file, &type), S_OK);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(std::wstring(file), name);
  EXPECT_TRUE(type.majortype == MEDIATYPE_Stream);
  EXPECT_TRUE(type.subtype == MEDIASUBTYPE_WAVE);
  // Checked with ASSERT because the next line reads a whole WAVEFORMATEX through `pbFormat`.
  ASSERT_EQ(type.cbFormat, sizeof(WAVEFORMATEX));
  EXPECT_EQ(reinterpret_cast<const WAVEFORMATEX*>(type.pbFormat)->nSamplesPerSec, 44100u);
  // The name and the format block come back as COM allocations that the caller owns; the block is
  // a copy, not the local `format` passed in.
  CoTaskMemFree(file);
  CoTaskMemFree(type.pbFormat);
  sink->Release();
}

// The settings of `filter` as (mode, kbit/s, file).
struct Settings {
  // -1 is no mode or bitrate used here, so a getter that fails to write its value shows up in the
  // comparison.
  LONG mode = -1;
  LONG kbps = -1;
  std::wstring file;
  bool operator==(const Settings&) const = default;
};
Settings SettingsOf(IBaseFilter* filter) {
  Settings value;
  IQuillfenCaptureSettings* settings = nullptr;
  EXPECT_EQ(
      filter->QueryInterface(IID_IQuillfenCaptureSettings, reinterpret_cast<void**>(&settings)),
      S_OK);
  if (settings == nullptr) return value;
  settings->GetAudioMode(&value.mode);
  settings->GetBitrate(&value.kbps);
  LPWSTR file = nullptr;
  settings->GetCaptureFile(&file);
  // A null name leaves the string empty, and CoTaskMemFree accepts null, so no separate branch is
  // needed.
  if (file != nullptr) value.file = file;
  CoTaskMemFree(file);
  settings->Release();
  return value;
}

TEST(SettingsStreamTest, SavedInAMemoryStreamAndLoadedIntoAnotherFilter) {
  QuillfenChain saved(CountingSource(48000, 0.1, 4800));
  ASSERT_EQ(saved.Built(), S_OK);
  IQuillfenCaptureSettings* settings = nullptr;
  ASSERT_EQ(saved.Filter()->QueryInterface(IID_IQuillfenCaptureSettings,
                                           reinterpret_cast<void**>(&settings)),
            S_OK);
  const std::wstring name = L"D:\\Фильтр\\take ü.mpa";
  ASSERT_EQ(settings->SetAudioMode(0), S_OK);
  ASSERT_EQ(settings->SetBitrate(192), S_OK);
  ASSERT_EQ(settings->SetCaptureFile(name.c_str()), S_OK);
  settings->Release();

  IStream* stream = nullptr;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
  IPersistStream* out = nullptr;
  ASSERT_EQ(saved.Filter()->QueryInterface(IID_IPersistStream, reinterpret_cast<void**>(&out)),
            S_OK);
  // The three setters have made the filter dirty; Save with TRUE clears that. S_FALSE is a success
  // code too, so the exact values are compared.
  EXPECT_EQ(out->IsDirty(), S_OK);
  ASSERT_EQ(out->Save(stream, TRUE), S_OK);
  EXPECT_EQ(out->IsDirty(), S_FALSE);
  out->Release();

  ULARGE_INTEGER end{};
  LARGE_INTEGER start{};
  // Moving by 0 from the current position only reports it: with a stream that began empty, that is
  // the record's length. The stream must then be rewound, or Load would start at its end.
  ASSERT_EQ(stream->Seek(start, STREAM_SEEK_CUR, &end), S_OK);
  ASSERT_EQ(stream->Seek(start, STREAM_SEEK_SET, nullptr), S_OK);
  QuillfenChain loaded(CountingSource(48000, 0.1, 4800));
  ASSERT_EQ(loaded.Built(), S_OK);
  IPersistStream* in = nullptr;
  ASSERT_EQ(loaded.Filter()->QueryInterface(IID_IPersistStream, reinterpret_cast<void**>(&in)),
            S_OK);
  ASSERT_EQ(in->Load(stream), S_OK);
  EXPECT_EQ(SettingsOf(loaded.Filter()), (Settings{0, 192, name}));

  // The same record with one byte changed, then with a later version: refused, nothing changes.
  std::string bytes(static_cast<std::size_t>(end.QuadPart), '\0');
  // Load has moved the position past the record, so it is rewound again to copy the bytes out.
  ASSERT_EQ(stream->Seek(start, STREAM_SEEK_SET, nullptr), S_OK);
  ULONG got = 0;
  ASSERT_EQ(stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &got), S_OK);
  for (const auto& [at, value, expected] : {std::tuple{30u, '\x7F', VFW_E_INVALID_FILE_FORMAT},
                                            std::tuple{4u, '\x02', VFW_E_INVALID_FILE_VERSION}}) {
    // A fresh copy each time, so that the second case carries only its own changed byte.
    std::string damaged = bytes;
    damaged[at] = value;
    IStream* other = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &other), S_OK);
    ASSERT_EQ(other->Write(damaged.data(), static_cast<ULONG>(damaged.size()), nullptr), S_OK);
    ASSERT_EQ(other->Seek(start, STREAM_SEEK_SET, nullptr), S_OK);
    IQuillfenCaptureSettings* change = nullptr;
    ASSERT_EQ(loaded.Filter()->QueryInterface(IID_IQuillfenCaptureSettings,
                                              reinterpret_cast<void**>(&change)),
              S_OK);
    // The record holds mode 0. With the filter at mode 1, a refused Load that still applied part
    // of the record would show; 192 and the name remain from the good Load.
    change->SetAudioMode(1);
    change->Release();
    EXPECT_EQ(in->Load(other), expected) << "byte " << at;
    EXPECT_EQ(SettingsOf(loaded.Filter()), (Settings{1, 192, name}));
    ULARGE_INTEGER position{};
    ASSERT_EQ(other->Seek(start, STREAM_SEEK_CUR, &position), S_OK);
    EXPECT_EQ(position.QuadPart, 0u);  // put back where the refused record starts
    other->Release();
  }
  // The interface pointers are released by hand before the chains, declared earlier, are destroyed
  // at the end of the test.
  in->Release();
  stream->Release();
}

}  // namespace

}  // namespace wine_test

}  // namespace quillfen
