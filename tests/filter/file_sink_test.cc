// The filter as a file sink of any DirectShow program: IFileSinkFilter names the file and its
// kind, and the graph's run to its stop is a capture, byte for byte the control channel's.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "filter/file_sink_type.h"
#include "filter_graph_fixture.h"

namespace quillfen {

namespace filter_test {
namespace {

std::vector<BYTE> TestAudio() { return StereoTone(20 * 960 + 480); }

// An ASCII path (the scratch folder's) as wide text.
std::wstring Widen(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

// A media type built here for what a program would pass, its block owned by the vector.
struct TypeCase {
  const char* name;
  GUID major;
  GUID subtype;
  std::vector<BYTE> block;  // FORMAT_WaveFormatEx when not empty
};

AM_MEDIA_TYPE AsType(const TypeCase& c) {
  AM_MEDIA_TYPE type{};
  type.majortype = c.major;
  type.subtype = c.subtype;
  if (!c.block.empty()) {
    type.formattype = FORMAT_WaveFormatEx;
    type.cbFormat = static_cast<ULONG>(c.block.size());
    type.pbFormat = const_cast<BYTE*>(c.block.data());
  }
  return type;
}

std::vector<BYTE> Pcm(DWORD rate, WORD channels = 2, WORD bits = 16) {
  const WAVEFORMATEX wave = PcmWaveFormat(rate, channels, bits);
  const auto* bytes = reinterpret_cast<const BYTE*>(&wave);
  return std::vector<BYTE>(bytes, bytes + sizeof wave);
}

std::vector<BYTE> Mpeg(DWORD rate, WORD layer, DWORD bitsPerSecond, bool whole = true) {
  MPEG1WAVEFORMAT format{};
  format.wfx.wFormatTag = WAVE_FORMAT_MPEG;
  format.wfx.nChannels = 2;
  format.wfx.nSamplesPerSec = rate;
  format.wfx.cbSize = 22;
  format.fwHeadLayer = layer;
  format.dwHeadBitrate = bitsPerSecond;
  const auto* bytes = reinterpret_cast<const BYTE*>(&format);
  return std::vector<BYTE>(bytes, bytes + (whole ? sizeof format : sizeof(WAVEFORMATEX)));
}

// The type GetCurFile gives for `mode`, as an owned case.
TypeCase CurrentType(IFileSinkFilter* sink, std::wstring* name) {
  LPOLESTR file = nullptr;
  AM_MEDIA_TYPE type{};
  EXPECT_EQ(sink->GetCurFile(&file, &type), S_OK);
  TypeCase c{"current", type.majortype, type.subtype,
             std::vector<BYTE>(type.pbFormat, type.pbFormat + type.cbFormat)};
  EXPECT_EQ(type.formattype, FORMAT_WaveFormatEx);
  *name = file != nullptr ? file : L"";
  CoTaskMemFree(file);
  CoTaskMemFree(type.pbFormat);
  return c;
}

struct SinkCase {
  const char* name;
  LONG mode;
  TypeCase type;
};

class FileSinkCapture : public ::testing::TestWithParam<SinkCase> {};

TEST_P(FileSinkCapture, WritesTheNamedFileAsTheControlChannelWould) {
  const SinkCase& c = GetParam();
  ScratchDir dir;
  // The host's capture of the same buffers, through command 1.
  std::vector<char> hostPath = PathBuffer(dir.File("host.mp2"));
  {
    FilterGraph graph(SourceConfig(TestAudio()));
    graph.filter().Command(ControlCommand::kSetAudioMode, c.mode);
    graph.filter().Command(ControlCommand::kStartOrStop,
                           reinterpret_cast<LONG_PTR>(hostPath.data()));
    graph.RunToEnd();
    graph.filter().Command(ControlCommand::kStartOrStop, 0);
  }
  const std::string host = ReadFile(hostPath.data());
  ASSERT_GT(host.size(), 44u);

  // No command at all: the file and its kind through IFileSinkFilter, then the graph's run.
  const std::string sinkPath = dir.File("Aufnahme ü.mp2");  // the user's name, kept as it is
  const std::wstring wide = Widen(dir.File("Aufnahme ")) + L"ü.mp2";
  FilterGraph graph(SourceConfig(TestAudio()));
  IFileSinkFilter* sink = graph.filter().Query<IFileSinkFilter>(IID_IFileSinkFilter);
  const AM_MEDIA_TYPE type = AsType(c.type);
  ASSERT_EQ(sink->SetFileName(wide.c_str(), &type), S_OK);
  EXPECT_EQ(graph.filter()->FrontEnd().audioMode(), c.mode);
  graph.RunToEnd();
  EXPECT_EQ(ReadFile(sinkPath), host);

  IQuillfenCaptureStatus* status =
      graph.filter().Query<IQuillfenCaptureStatus>(IID_IQuillfenCaptureStatus);
  QuillfenCaptureStatus now{};
  ASSERT_EQ(status->GetCaptureStatus(&now), S_OK);
  EXPECT_EQ(now.state, QUILLFEN_CAPTURE_FINISHED);
  EXPECT_EQ(now.origin, QUILLFEN_ORIGIN_GRAPH);
  EXPECT_EQ(now.bytes, static_cast<LONGLONG>(host.size()));
  char path[512];
  EXPECT_EQ(status->GetCapturePath(path, sizeof path, nullptr), S_OK);
  EXPECT_EQ(std::string(path), sinkPath);  // UTF-8 here
  status->Release();

  // Each run is a capture of its own: the file is made afresh.
  graph.RunToEnd();
  EXPECT_EQ(ReadFile(sinkPath), host);
  sink->Release();
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, FileSinkCapture,
    ::testing::Values(SinkCase{"Mpeg", 0, {"", MEDIATYPE_Stream, MEDIASUBTYPE_MPEG1Audio, {}}},
                      SinkCase{"Wav48", 1, {"", MEDIATYPE_Stream, MEDIASUBTYPE_WAVE, Pcm(48000)}},
                      SinkCase{"Wav44", 2, {"", MEDIATYPE_Stream, MEDIASUBTYPE_WAVE, Pcm(44100)}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(FileSinkName, GetCurFileGivesBackTheNameAndTheKindOfFile) {
  FilterRef filter;
  IFileSinkFilter* sink = filter.Query<IFileSinkFilter>(IID_IFileSinkFilter);
  LPOLESTR file = reinterpret_cast<LPOLESTR>(1);
  AM_MEDIA_TYPE type;
  std::memset(&type, 0xAB, sizeof type);
  EXPECT_EQ(sink->GetCurFile(&file, &type), E_FAIL);  // no file yet
  EXPECT_EQ(file, nullptr);
  EXPECT_EQ(type.cbFormat, 0u);
  EXPECT_EQ(type.pbFormat, nullptr);

  const std::wstring name = L"C:\\Mitschnitte\\Фильтр \U0001F3B5.take";
  const TypeCase kinds[] = {
      {"wav44", MEDIATYPE_Stream, MEDIASUBTYPE_WAVE, Pcm(44100)},
      {"mpeg at 96 kbit/s", MEDIATYPE_Stream, MEDIASUBTYPE_MPEG1Audio, Mpeg(44100, 2, 96000)},
      {"wav48", MEDIATYPE_Stream, MEDIASUBTYPE_WAVE, Pcm(48000)},
  };
  for (const TypeCase& kind : kinds) {
    SCOPED_TRACE(kind.name);
    const AM_MEDIA_TYPE given = AsType(kind);
    ASSERT_EQ(sink->SetFileName(name.c_str(), &given), S_OK);
    std::wstring got;
    const TypeCase current = CurrentType(sink, &got);
    EXPECT_EQ(got, name);
    EXPECT_EQ(current.subtype, kind.subtype);
    // What it answers, given back, sets the same.
    const LONG mode = filter->FrontEnd().audioMode();
    const LONG index = filter->FrontEnd().outputBitrate();
    const AM_MEDIA_TYPE again = AsType(current);
    ASSERT_EQ(sink->SetFileName(L"other", &again), S_OK);
    EXPECT_EQ(filter->FrontEnd().audioMode(), mode);
    EXPECT_EQ(filter->FrontEnd().outputBitrate(), index);
    ASSERT_EQ(sink->SetFileName(name.c_str(), nullptr), S_OK);  // no type: the kind stays
    EXPECT_EQ(filter->FrontEnd().audioMode(), mode);
  }
  EXPECT_EQ(filter->FrontEnd().outputBitrate(), 6);  // 96 kbit/s from the Layer II type

  // The Layer II type describes the stream written.
  filter.Command(ControlCommand::kSetAudioMode, 0);
  std::wstring got;
  const TypeCase mpeg = CurrentType(sink, &got);
  ASSERT_EQ(mpeg.block.size(), sizeof(MPEG1WAVEFORMAT));
  MPEG1WAVEFORMAT format;
  std::memcpy(&format, mpeg.block.data(), sizeof format);
  EXPECT_EQ(format.wfx.wFormatTag, WAVE_FORMAT_MPEG);
  EXPECT_EQ(format.wfx.nSamplesPerSec, 44100u);
  EXPECT_EQ(format.wfx.nChannels, 2u);
  EXPECT_EQ(format.fwHeadLayer, ACM_MPEG_LAYER2);
  EXPECT_EQ(format.dwHeadBitrate, 96000u);
  EXPECT_EQ(format.wfx.nAvgBytesPerSec, 12000u);

  EXPECT_EQ(sink->GetCurFile(nullptr, nullptr), E_POINTER);
  EXPECT_EQ(sink->SetFileName(nullptr, nullptr), E_POINTER);
  EXPECT_EQ(sink->SetFileName(L"", nullptr), E_INVALIDARG);
  sink->Release();
}

TEST(FileSinkName, RefusesATypeOfAnotherFileAndChangesNothing) {
  const TypeCase refused[] = {
      {"audio, not a file", MEDIATYPE_Audio, MEDIASUBTYPE_PCM, Pcm(48000)},
      {"another subtype", MEDIATYPE_Stream, MEDIASUBTYPE_PCM, {}},
      {"WAV without its format", MEDIATYPE_Stream, MEDIASUBTYPE_WAVE, {}},
      {"WAV at 32 kHz", MEDIATYPE_Stream, MEDIASUBTYPE_WAVE, Pcm(32000)},
      {"WAV in mono", MEDIATYPE_Stream, MEDIASUBTYPE_WAVE, Pcm(48000, 1)},
      {"WAV of 8-bit samples", MEDIATYPE_Stream, MEDIASUBTYPE_WAVE, Pcm(48000, 2, 8)},
      {"WAV block cut short", MEDIATYPE_Stream, MEDIASUBTYPE_WAVE, {1, 0, 2, 0}},
      {"Layer II at 48 kHz", MEDIATYPE_Stream, MEDIASUBTYPE_MPEG1Audio, Mpeg(48000, 2, 0)},
      {"Layer III", MEDIATYPE_Stream, MEDIASUBTYPE_MPEG1Audio, Mpeg(44100, 4, 128000)},
      {"no Layer II rate", MEDIATYPE_Stream, MEDIASUBTYPE_MPEG1Audio, Mpeg(44100, 2, 100000)},
      {"Layer II with a PCM block", MEDIATYPE_Stream, MEDIASUBTYPE_MPEG1Audio, Pcm(44100)},
  };
  FilterRef filter;
  IFileSinkFilter* sink = filter.Query<IFileSinkFilter>(IID_IFileSinkFilter);
  ASSERT_EQ(sink->SetFileName(L"first.wav", nullptr), S_OK);
  for (const TypeCase& c : refused) {
    const AM_MEDIA_TYPE type = AsType(c);
    EXPECT_EQ(sink->SetFileName(L"second.wav", &type), VFW_E_TYPE_NOT_ACCEPTED) << c.name;
  }
  std::wstring name;
  CurrentType(sink, &name);
  EXPECT_EQ(name, L"first.wav");
  EXPECT_EQ(filter->FrontEnd().audioMode(), 0);
  EXPECT_EQ(filter->FrontEnd().outputBitrate(), 11);
  // A Layer II block without the head fields, or a head bit rate of 0, keeps the bit rate.
  for (const TypeCase& c :
       {TypeCase{"short", MEDIATYPE_Stream, MEDIASUBTYPE_MPEG1Audio, Mpeg(44100, 2, 0, false)},
        TypeCase{"no rate", MEDIATYPE_Stream, MEDIASUBTYPE_MPEG1Audio, Mpeg(44100, 2, 0)}}) {
    const AM_MEDIA_TYPE type = AsType(c);
    EXPECT_EQ(sink->SetFileName(L"third.mpa", &type), S_OK) << c.name;
    EXPECT_EQ(filter->FrontEnd().outputBitrate(), 11);
  }
  sink->Release();
}

// One capture at a time: the host's and the graph's exclude each other, and neither loses a
// buffer to the other.
TEST(FileSinkAndControlChannel, TheCaptureThatRunsKeepsRunning) {
  ScratchDir dir;
  const std::vector<BYTE> audio = TestAudio();
  FilterGraph graph(SourceConfig(audio), true, dir.File("log.txt"));
  IFileSinkFilter* sink = graph.filter().Query<IFileSinkFilter>(IID_IFileSinkFilter);
  graph.filter().Command(ControlCommand::kSetAudioMode, kCaptureWav48);
  const std::string graphFile = dir.File("graph.wav");
  ASSERT_EQ(sink->SetFileName(Widen(graphFile).c_str(), nullptr), S_OK);

  // The graph's capture runs: command 1 neither starts another nor stops it.
  ASSERT_EQ(graph.driver().Pause(), S_OK);
  std::vector<char> hostPath = PathBuffer(dir.File("host.mp2"));
  EXPECT_EQ(graph.filter().Command(ControlCommand::kStartOrStop,
                                   reinterpret_cast<LONG_PTR>(hostPath.data())),
            S_OK);
  EXPECT_EQ(graph.filter()->FrontEnd().captureFlag(), 0);
  EXPECT_EQ(std::string(hostPath.data()), dir.File("host.mp2"));  // not even rewritten
  ASSERT_EQ(graph.driver().Run(), S_OK);
  ASSERT_TRUE(graph.source()->WaitUntilDone(10000));
  ASSERT_EQ(graph.driver().Stop(), S_OK);
  EXPECT_FALSE(qf_test::FileExists(dir.File("host.wav")));
  EXPECT_EQ(ReadFile(graphFile).size(), 44 + audio.size());

  // The host's capture runs: the graph's start fails, and with it the run; the host's capture
  // takes the buffers of the next run.
  ASSERT_EQ(graph.filter().Command(ControlCommand::kStartOrStop,
                                   reinterpret_cast<LONG_PTR>(hostPath.data())),
            S_OK);
  ASSERT_EQ(graph.filter()->FrontEnd().captureFlag(), 1);
  EXPECT_EQ(graph.driver().Run(), HRESULT_FROM_WIN32(ERROR_BUSY));
  ASSERT_EQ(graph.driver().Stop(), S_OK);  // as a graph manager does after a failed run
  EXPECT_EQ(ReadFile(graphFile).size(), 44 + audio.size());  // the last run's file, untouched
  ASSERT_EQ(sink->SetFileName(L"x", nullptr), S_OK);
  IQuillfenCaptureSettings* settings =
      graph.filter().Query<IQuillfenCaptureSettings>(IID_IQuillfenCaptureSettings);
  ASSERT_EQ(settings->SetCaptureFile(nullptr), S_OK);  // no file: the graph runs as before
  settings->Release();
  graph.RunToEnd();
  graph.filter().Command(ControlCommand::kStartOrStop, 0);
  EXPECT_EQ(ReadFile(dir.File("host.wav")).size(), 44 + audio.size());

  const std::string log = ReadFile(dir.File("log.txt"));
  EXPECT_NE(log.find("\n## Capture of the graph's file running: command ignored \n\n"),
            std::string::npos);
  sink->Release();
}

TEST(FileSinkAndControlChannel, AFileThatCannotBeMadeFailsTheRun) {
  ScratchDir dir;
  FilterGraph graph(SourceConfig(TestAudio()));
  IFileSinkFilter* sink = graph.filter().Query<IFileSinkFilter>(IID_IFileSinkFilter);
  const std::string missing = dir.File("none/take.mpa");
  ASSERT_EQ(sink->SetFileName(Widen(missing).c_str(), nullptr), S_OK);
  EXPECT_EQ(graph.driver().Run(), HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND));
  IQuillfenCaptureStatus* status =
      graph.filter().Query<IQuillfenCaptureStatus>(IID_IQuillfenCaptureStatus);
  QuillfenCaptureStatus now{};
  ASSERT_EQ(status->GetCaptureStatus(&now), S_OK);
  EXPECT_EQ(now.state, QUILLFEN_CAPTURE_CREATE_FAILED);
  EXPECT_EQ(now.origin, QUILLFEN_ORIGIN_GRAPH);
  status->Release();
  sink->Release();
}

TEST(FileSinkPages, TheStandInOffersNoPropertyPage) {
  FilterRef filter;
  ISpecifyPropertyPages* pages = reinterpret_cast<ISpecifyPropertyPages*>(1);
  EXPECT_EQ(
      filter.base()->QueryInterface(IID_ISpecifyPropertyPages, reinterpret_cast<void**>(&pages)),
      E_NOINTERFACE);
  EXPECT_EQ(pages, nullptr);
}

}  // namespace
}  // namespace filter_test

}  // namespace quillfen
