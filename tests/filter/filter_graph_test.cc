// CMpaCaptureFilter in a graph: PCM source -> filter -> recording sink, with and without a
// capture.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "capture/capture_front_end.h"
#include "capture/standalone_capture_clock.h"
#include "filter_graph_fixture.h"
#include "tests/support/decoder_runner.h"
#include "tests/support/mpa_stream.h"

namespace quillfen {

namespace filter_test {
namespace {

// Ten and a half buffers: the last one is shorter, 10 ms.
std::vector<BYTE> TestAudio() { return StereoTone(10 * 960 + 480); }

// Every buffer the source cut from `audio` arrived at the sink as it was sent.
// `shared`: the two pins share one allocator, so the very buffer the source filled arrives.
void ExpectPassedThrough(const FilterGraph& graph, const std::vector<BYTE>& audio, bool timeStamps,
                         bool shared = true) {
  // Call this only once the run is over: the samples and delivery results are fetched once and
  // must cover the whole stream.
  const std::vector<ReceivedSample> samples = graph.sink()->Samples();
  // Rounded up, so a short last buffer counts: the 40 320 bytes of TestAudio() give (40 320 +
  // 3839) / 3840 = 11.
  const std::size_t buffers = (audio.size() + kBufferBytes - 1) / kBufferBytes;
  // The counts are asserted first because the loop indexes both lists. A failed assertion returns
  // from this helper only; the calling test goes on.
  ASSERT_EQ(samples.size(), buffers);
  const std::vector<IMediaSample*> delivered = graph.source()->DeliveredSamples();
  ASSERT_EQ(delivered.size(), buffers);
  for (std::size_t i = 0; i < buffers; ++i) {
    SCOPED_TRACE("buffer " + std::to_string(i));
    const std::size_t offset = i * kBufferBytes;
    // Full buffers are 3840 bytes. The eleventh of TestAudio() starts at 38 400 and has 1920 left.
    const std::size_t length = std::min<std::size_t>(kBufferBytes, audio.size() - offset);
    EXPECT_EQ(samples[i].length, static_cast<long>(length));
    EXPECT_TRUE(std::equal(samples[i].data.begin(), samples[i].data.end(), audio.data() + offset,
                           audio.data() + offset + length) &&
                samples[i].data.size() == length);
    if (timeStamps) {
      EXPECT_EQ(samples[i].timeResult, S_OK);
      // Times follow from the index and must agree with firstStart in SourceConfig. Buffer 10
      // starts at 15 000 000 + 10 x 200 000 = 17 000 000 and, with 1920 bytes, stops 100 000 later
      // at 17 100 000.
      const REFERENCE_TIME start = 15000000 + static_cast<REFERENCE_TIME>(i) * kBufferTime;
      EXPECT_EQ(samples[i].start, start);
      EXPECT_EQ(samples[i].stop,
                start + static_cast<REFERENCE_TIME>(length) * kBufferTime / kBufferBytes);
    } else {
      EXPECT_EQ(samples[i].timeResult, VFW_E_SAMPLE_TIME_NOT_SET);
    }
    if (shared) {
      // Compares addresses, not contents: equal bytes alone would not show that the filter handed
      // on the source's own buffer.
      EXPECT_EQ(samples[i].identity, delivered[i]);
    } else {
      EXPECT_NE(samples[i].identity, delivered[i]);
    }
  }
  // The source must see success for every buffer it delivered, whether or not a capture was
  // running.
  for (HRESULT hr : graph.source()->DeliveryResults()) EXPECT_EQ(hr, S_OK);
}

// How the downstream pin meets the filter's output pin.
enum class Downstream {
  kSharesAllocator,   // accepts the upstream allocator: the buffers are shared
  kOffersNone,        // offers no allocator of its own, as some renderers do
  kOwnAllocatorOnly,  // source and sink each keep their own: the filter copies each buffer
};

// One combination of time stamps, capture mode and allocator arrangement. The name becomes part of
// the test's name, so it must be unique and hold no spaces or punctuation.
struct PassCase {
  const char* name;
  bool timeStamps;
  int captureMode;  // -1: no capture
  Downstream downstream = Downstream::kSharesAllocator;
};

class PassThrough : public ::testing::TestWithParam<PassCase> {};

// Streams the same audio with the capture on or off and checks the sink first, then the WAV file
// and the log. The file checks apply to WAV modes only, since they read a WAV header.
TEST_P(PassThrough, EveryBufferArrivesUnchanged) {
  ScratchDir dir;
  const PassCase& c = GetParam();
  const std::vector<BYTE> audio = TestAudio();
  // The start command receives this writable buffer, and the name in it ends in .mp2 although a
  // WAV capture writes capture.wav. It is declared before the graph, so it outlives the filter.
  std::vector<char> path = PathBuffer(dir.File("capture.mp2"));
  PcmSourceConfig sourceConfig = SourceConfig(audio, c.timeStamps);
  RecordingSinkConfig sinkConfig;
  sinkConfig.offerAllocator = c.downstream != Downstream::kOffersNone;
  if (c.downstream == Downstream::kOwnAllocatorOnly) {
    // Each end keeps to its own allocator, so nothing can be shared.
    sourceConfig.ownAllocator = true;
    sinkConfig.refuseForeignAllocator = true;
  }
  FilterGraph graph(std::move(sourceConfig), true, dir.File("log.txt"), sinkConfig);
  if (c.captureMode >= 0) {
    // The mode goes before the start command: a filter left at its default captures MPEG, and
    // there would be no capture.wav to read below.
    graph.filter().Command(ControlCommand::kSetAudioMode, c.captureMode);
    graph.filter().Command(ControlCommand::kStartOrStop, reinterpret_cast<LONG_PTR>(path.data()));
    // Makes sure the capture is on before any buffer flows; otherwise a failed start would show up
    // only as a missing or empty file.
    ASSERT_EQ(graph.filter()->FrontEnd().captureFlag(), 1);
  }
  graph.RunToEnd();
  ExpectPassedThrough(graph, audio, c.timeStamps, c.downstream != Downstream::kOwnAllocatorOnly);
  if (c.captureMode >= 0) {
    // Stopping the graph does not end a capture, so it is ended here, with 0 in place of the path,
    // before its file is read.
    graph.filter().Command(ControlCommand::kStartOrStop, 0);
    const std::string file = ReadFile(dir.File("capture.wav"));
    // 44 bytes is the WAV header. The check also keeps the read of the data size, at bytes 40 to
    // 43, inside the string.
    ASSERT_GE(file.size(), 44u);
    // Buffers without time stamps are never captured.
    if (!c.timeStamps) {
      EXPECT_EQ(Le32(file, 40), 0u);
    } else if (c.captureMode == kCaptureWav48) {
      // 48 kHz input goes into a 48 kHz file without a rate change, so the data size equals the
      // input's 40 320 bytes. For 44.1 kHz only the header's presence is checked here;
      // CaptureThroughGraph compares the contents.
      EXPECT_EQ(Le32(file, 40), audio.size());
    }
  }
  const std::string log = ReadFile(dir.File("log.txt"));
  // One line is logged per buffer, the short last one included, and the wording depends on whether
  // it has times.
  EXPECT_EQ(CountOf(log, c.timeStamps ? "Frame: Start:" : "Frame: No Times\n"), 11);
}

// The last three cases change the allocator arrangement: two of them capture as well, and the
// copied stream without times shows that a copy does not gain time stamps.
INSTANTIATE_TEST_SUITE_P(
    Cases, PassThrough,
    ::testing::Values(PassCase{"NoCapture", true, -1}, PassCase{"NoCaptureNoTimes", false, -1},
                      PassCase{"Wav48", true, kCaptureWav48},
                      PassCase{"Wav48NoTimes", false, kCaptureWav48},
                      PassCase{"Wav44", true, kCaptureWav44},
                      PassCase{"Wav48DownstreamOffersNoAllocator", true, kCaptureWav48,
                               Downstream::kOffersNone},
                      PassCase{"Wav48Copied", true, kCaptureWav48, Downstream::kOwnAllocatorOnly},
                      PassCase{"NoTimesCopied", false, -1, Downstream::kOwnAllocatorOnly}),
    [](const auto& test) { return std::string(test.param.name); });

// Captures what the sink received by driving a capture front end directly, and returns the
// file it wrote.
std::string CaptureDirectly(const std::vector<ReceivedSample>& samples, LONG mode,
                            const std::string& path) {
  // The log and the clock are declared outside the inner block because the front end is given both
  // and must be destroyed before them. The log has no file attached.
  DiagnosticLog log;
  StandaloneCaptureClock clock;
  std::vector<char> pathBuffer = PathBuffer(path);
  {
    CaptureFrontEnd frontEnd(log, clock);
    frontEnd.SetAudioMode(mode);
    frontEnd.StartOrStop(pathBuffer.data(), nullptr);
    for (const ReceivedSample& sample : samples) {
      // The view points into the sample's own bytes without copying them, so `samples` must stay
      // unchanged during the call to Transform.
      MediaBufferView view;
      view.hasTimes = sample.timeResult != VFW_E_SAMPLE_TIME_NOT_SET;
      view.start = sample.start;
      view.end = sample.stop;
      view.data = sample.data.data();
      view.length = static_cast<LONG>(sample.length);
      // The format is fixed at 48 kHz 16-bit stereo, four bytes a pair. Samples of a stream in
      // another format would be described wrongly here.
      view.format = PcmFormatFields{1, 2, 48000, 4, 16};
      frontEnd.Transform(view);
    }
    // A null path ends the capture, as the 0 parameter does in the filter's command.
    frontEnd.StartOrStop(nullptr, nullptr);
  }
  // Read through the buffer rather than `path`, because the front end replaces the extension in it
  // with that of the file it wrote.
  return ReadFile(pathBuffer.data());
}

// The parameter is the audio mode given to both captures.
class CaptureThroughGraph : public ::testing::TestWithParam<LONG> {};

// Captures once through the filter and once by feeding the sink's samples to a front end. Equal
// files show that the filter adds, drops and alters nothing on the way to its front end.
TEST_P(CaptureThroughGraph, WritesTheFileTheFrontEndWritesDirectly) {
  ScratchDir dir;
  std::vector<char> path = PathBuffer(dir.File("graph.mp2"));
  // -1 is a value the run cannot produce, so the check below proves that the filter stored a time.
  // The variable precedes the graph because the filter keeps its address while the capture runs.
  std::int64_t firstStart = -1;
  FilterGraph graph(SourceConfig(TestAudio()));
  graph.filter().Command(ControlCommand::kSetAudioMode, GetParam());
  graph.filter().Command(ControlCommand::kStartOrStop, reinterpret_cast<LONG_PTR>(path.data()),
                         reinterpret_cast<LONG_PTR>(&firstStart));
  graph.RunToEnd();
  graph.filter().Command(ControlCommand::kStartOrStop, 0);
  const bool mpeg = GetParam() == kCaptureMpeg;
  // The filter changes the extension in the caller's buffer to suit the mode, so the host can read
  // there which file was written.
  EXPECT_EQ(std::string(path.data()), dir.File(mpeg ? "graph.mpa" : "graph.wav"));
  // The start of the first captured buffer, 1.5 s in units of 100 ns, as SourceConfig sets it.
  EXPECT_EQ(firstStart, 15000000);

  const std::string viaGraph = ReadFile(path.data());
  const std::string direct =
      CaptureDirectly(graph.sink()->Samples(), GetParam(), dir.File("direct.mp2"));
  // 10 080 pairs at 48 kHz convert to 9261 samples at 44.1 kHz: eight whole frames.
  if (mpeg) {
    // Eight frames take 8 x 1152 = 9216 of the 9261 samples; the 45 left over do not fill a ninth.
    const qf_test::MpaStream stream = qf_test::ParseMpaStream(viaGraph);
    EXPECT_EQ(stream.problem, "");
    EXPECT_EQ(stream.frames.size(), 8u);
  } else {
    // More than the bare header is required, or two captures without audio would compare equal and
    // pass.
    ASSERT_GT(viaGraph.size(), 44u);
  }
  ASSERT_FALSE(viaGraph.empty());
  EXPECT_EQ(viaGraph.size(), direct.size());
  // Compared inside EXPECT_TRUE, so a mismatch does not print two binary files; the size check
  // before it gives the readable hint.
  EXPECT_TRUE(viaGraph == direct);
}

// The constants are converted to LONG so that all three values have the fixture's parameter type.
INSTANTIATE_TEST_SUITE_P(Modes, CaptureThroughGraph,
                         ::testing::Values(LONG{kCaptureMpeg}, LONG{kCaptureWav48},
                                           LONG{kCaptureWav44}),
                         [](const auto& test) {
                           return std::string(test.param == kCaptureMpeg    ? "Mpeg"
                                              : test.param == kCaptureWav48 ? "Wav48"
                                                                            : "Wav44");
                         });

// A filter fresh from its constructor, given only command 1: AudioMode is 0 and the bit-rate
// index 11, so the capture is a Layer II stream at 224 kbit/s.
TEST(FilterCaptureDefaults, CommandOneAloneCapturesMpegAt224Kbps) {
  ScratchDir dir;
  std::vector<char> path = PathBuffer(dir.File("take.mp2"));
  // One second at 48 kHz: 44 100 samples at 44.1 kHz, 38 whole frames.
  FilterGraph graph(SourceConfig(StereoTone(48000)));
  // No audio mode is sent beforehand; the defaults are what this test is about.
  ASSERT_EQ(
      graph.filter().Command(ControlCommand::kStartOrStop, reinterpret_cast<LONG_PTR>(path.data())),
      S_OK);
  ASSERT_EQ(graph.filter()->FrontEnd().captureFlag(), 1);
  graph.RunToEnd();
  graph.filter().Command(ControlCommand::kStartOrStop, 0);
  ASSERT_EQ(std::string(path.data()), dir.File("take.mpa"));

  const std::string file = ReadFile(path.data());
  const qf_test::MpaStream stream = qf_test::ParseMpaStream(file);
  EXPECT_EQ(stream.problem, "");
  // 44 100 / 1152 = 38.28, so 38 frames are written and the last 324 samples do not make one.
  ASSERT_EQ(stream.frames.size(), 38u);
  // The sum of the frame lengths must come to the file's size, which rules out stray bytes before,
  // between or after the frames.
  std::size_t total = 0;
  for (const qf_test::MpaFrame& frame : stream.frames) {
    SCOPED_TRACE("frame at " + std::to_string(frame.offset));
    EXPECT_EQ(frame.bitrateIndex, 11);
    // 1152 / 44.1 x 224 / 8 = 731 3/7 slots: 731 bytes, or 732 with the padding slot.
    EXPECT_EQ(frame.length, frame.padded ? 732u : 731u);
    total += frame.length;
  }
  EXPECT_EQ(total, file.size());
  // Padding 0, 1, 0, 1, 0, 1, 0 in every seven frames from the first.
  EXPECT_EQ(file.substr(0, 4), std::string("\xFF\xFD\xB0\x04", 4));
  // The first frame has no padding slot, so the second header begins at byte 731. Its third byte
  // differs from the first header's by 0x02, the padding bit.
  EXPECT_EQ(file.substr(731, 4), std::string("\xFF\xFD\xB2\x04", 4));

  // A decoder independent of the parser above must accept the stream. The test fails, and is not
  // skipped, where ffmpeg cannot be run.
  const qf_test::DecodeResult decoded = qf_test::DecodeWithFfmpeg(path.data());
  ASSERT_TRUE(decoded.started) << "ffmpeg could not be run";
  EXPECT_EQ(decoded.exitCode, 0);
  // ffmpeg can report damaged frames and still exit with 0, so its messages are checked too.
  EXPECT_EQ(decoded.complaints, "");
  EXPECT_FALSE(decoded.pcm.empty());
}

// A stop and a run of the graph do not end a capture: an MPEG capture over two runs is one
// stream, whose filterbank and model histories go on across the stop, byte for byte what one run
// of the same buffers gives.
TEST(FilterCaptureAcrossGraphStops, OneMpegCaptureOverTwoRunsIsOneStream) {
  ScratchDir dir;
  // The length must be a multiple of 960 pairs. With a remainder, the first run would end in a
  // short buffer that the single run of the doubled audio does not have at that place.
  const std::vector<BYTE> once = StereoTone(24000);  // 25 whole buffers
  std::vector<char> twoRuns = PathBuffer(dir.File("two-runs.mp2"));
  {
    FilterGraph graph(SourceConfig(once));
    // One start command serves both runs. No mode is set, so the default MPEG capture is used.
    graph.filter().Command(ControlCommand::kStartOrStop,
                           reinterpret_cast<LONG_PTR>(twoRuns.data()));
    ASSERT_EQ(graph.filter()->FrontEnd().captureFlag(), 1);
    graph.RunToEnd();  // the source delivers its whole block at every run
    graph.RunToEnd();
    graph.filter().Command(ControlCommand::kStartOrStop, 0);
  }
  // Twice the block is 48 000 pairs in 50 buffers, the same bytes in the same pieces as the two
  // runs deliver.
  std::vector<BYTE> twice = once;
  twice.insert(twice.end(), once.begin(), once.end());
  std::vector<char> oneRun = PathBuffer(dir.File("one-run.mp2"));
  {
    FilterGraph graph(SourceConfig(twice));
    graph.filter().Command(ControlCommand::kStartOrStop, reinterpret_cast<LONG_PTR>(oneRun.data()));
    graph.RunToEnd();
    graph.filter().Command(ControlCommand::kStartOrStop, 0);
  }
  const std::string expected = ReadFile(oneRun.data());
  // One second of audio gives 38 frames. Without this check two empty files would pass the
  // comparison.
  ASSERT_EQ(qf_test::ParseMpaStream(expected).frames.size(), 38u);
  EXPECT_TRUE(ReadFile(twoRuns.data()) == expected);
}

// A PCM format the filter lets through but does not capture. Each case departs from 48 kHz 16-bit
// stereo in one respect.
struct FormatCase {
  const char* name;
  DWORD rate;
  WORD channels;
  WORD bits;
};

class UnsupportedStream : public ::testing::TestWithParam<FormatCase> {};

// An unsupported format must not disturb the stream: every buffer still reaches the sink, while
// the capture ends as a WAV file with no data.
TEST_P(UnsupportedStream, StreamsButIsNotCaptured) {
  ScratchDir dir;
  const FormatCase& c = GetParam();
  const std::vector<BYTE> audio = TestAudio();
  std::vector<char> path = PathBuffer(dir.File("capture.mp2"));
  // Only the declared format changes. SourceConfig keeps the buffer size and byte rate of 48 kHz
  // stereo, so ExpectPassedThrough can expect the usual 11 buffers and times.
  FilterGraph graph(SourceConfig(audio, true, PcmWaveFormat(c.rate, c.channels, c.bits)), true,
                    dir.File("log.txt"));
  graph.filter().Command(ControlCommand::kSetAudioMode, kCaptureWav48);
  graph.filter().Command(ControlCommand::kStartOrStop, reinterpret_cast<LONG_PTR>(path.data()));
  graph.RunToEnd();
  graph.filter().Command(ControlCommand::kStartOrStop, 0);
  ExpectPassedThrough(graph, audio, true);
  // The refusal is logged for each buffer, not once for the connection.
  EXPECT_EQ(CountOf(ReadFile(dir.File("log.txt")), "Non supported wave stream\n"), 11);
  const std::string file = ReadFile(dir.File("capture.wav"));
  // Exactly the header: the start command created the file and no audio followed.
  ASSERT_EQ(file.size(), 44u);
  EXPECT_EQ(Le32(file, 40), 0u);
}

INSTANTIATE_TEST_SUITE_P(Formats, UnsupportedStream,
                         ::testing::Values(FormatCase{"Rate44100", 44100, 2, 16},
                                           FormatCase{"Mono", 48000, 1, 16},
                                           FormatCase{"EightBit", 48000, 2, 8}),
                         [](const auto& test) { return std::string(test.param.name); });

// `blockBytes` is the size of the format block and `waveFormatType` tells whether the type is
// labelled FORMAT_WaveFormatEx. `expected` is the result of connecting the pins.
struct ConnectCase {
  const char* name;
  ULONG blockBytes;
  bool waveFormatType;
  HRESULT expected;
};

class InputConnection : public ::testing::TestWithParam<ConnectCase> {};

// Builds its own graph because FilterGraph expects its connections to succeed. The type is tried
// twice, by connecting and by asking the input pin.
TEST_P(InputConnection, NeedsAWaveFormatBlockOfEighteenBytes) {
  const ConnectCase& c = GetParam();
  PcmSourceConfig config = SourceConfig(TestAudio());
  config.type = WaveType(PcmWaveFormat(48000, 2, 16), c.blockBytes,
                         c.waveFormatType ? FORMAT_WaveFormatEx : MEDIATYPE_Audio);
  // Copied before `config` is moved into the source, since Connect and QueryAccept need the type
  // afterwards.
  const CMediaType type = config.type;
  HRESULT hr = S_OK;
  PcmSourceFilter* source = PcmSourceFilter::Create(std::move(config), &hr);
  ASSERT_EQ(hr, S_OK);
  FilterRef filter;
  {
    // The inner block destroys the graph while the test still holds its own references to the
    // source and the filter.
    TestGraph driver;
    ASSERT_EQ(driver.Created(), S_OK);
    driver.AddFilter(source, L"PCM source");
    driver.AddFilter(filter.base(), L"DVD Quillfen");
    EXPECT_EQ(driver.Connect(source, 0, filter.base(), 0, &type), c.expected);
    IPin* input = qf_test::PinOf(filter.base(), 0);
    // QueryAccept answers a type it does not take with S_FALSE, whereas the connection fails with
    // E_INVALIDARG.
    EXPECT_EQ(input->QueryAccept(&type), c.expected == S_OK ? S_OK : S_FALSE);
    input->Release();
  }
  source->Release();
}

// 18 bytes is a whole WAVEFORMATEX and 22 adds four extra bytes. 16 stops short of its cbSize
// field and is refused although the PCM fields are all there.
INSTANTIATE_TEST_SUITE_P(Blocks, InputConnection,
                         ::testing::Values(ConnectCase{"Eighteen", 18, true, S_OK},
                                           ConnectCase{"WithExtraBytes", 22, true, S_OK},
                                           ConnectCase{"Sixteen", 16, true, E_INVALIDARG},
                                           ConnectCase{"OtherFormatType", 18, false, E_INVALIDARG}),
                         [](const auto& test) { return std::string(test.param.name); });

// With nowhere to deliver to, the filter returns the error to the source and captures nothing,
// even though a capture is running and the buffers have times.
TEST(FilterStreaming, UnconnectedOutputRefusesEveryBuffer) {
  ScratchDir dir;
  std::vector<char> path = PathBuffer(dir.File("capture.mp2"));
  const std::vector<BYTE> audio = TestAudio();
  FilterGraph graph(SourceConfig(audio), /*connectOutput=*/false);
  graph.filter().Command(ControlCommand::kSetAudioMode, kCaptureWav48);
  graph.filter().Command(ControlCommand::kStartOrStop, reinterpret_cast<LONG_PTR>(path.data()));
  graph.RunToEnd();
  graph.filter().Command(ControlCommand::kStartOrStop, 0);
  const std::vector<HRESULT> results = graph.source()->DeliveryResults();
  // Eleven results show that the source went on after the first refusal, so each buffer was
  // tested.
  ASSERT_EQ(results.size(), 11u);
  for (HRESULT hr : results) EXPECT_EQ(hr, VFW_E_NOT_CONNECTED);
  EXPECT_EQ(Le32(ReadFile(dir.File("capture.wav")), 40), 0u);
}

// The sink's quality message is answered and logged by the filter itself.
TEST(FilterStreaming, QualityFromDownstreamEndsAtTheFilter) {
  ScratchDir dir;
  FilterGraph graph(SourceConfig(TestAudio()), true, dir.File("log.txt"));
  // Run is called directly because RunToEnd would stop the graph before the message could be sent.
  ASSERT_EQ(graph.driver().Run(), S_OK);
  // A late report: 20 ms, one buffer's length, behind at stream time 1.5 s, where the first buffer
  // starts.
  const Quality late{Famine, 800, 200000, 15000000};
  EXPECT_EQ(graph.sink()->SendQuality(late), S_OK);
  EXPECT_EQ(CountOf(ReadFile(dir.File("log.txt")), "QualityControl notify\n"), 1);
  // Lets the source finish before the graph's destructor stops it.
  ASSERT_TRUE(graph.source()->WaitUntilDone(10000));
}

TEST(FilterStreaming, StopOfStreamingClosesTheLogOnce) {
  ScratchDir dir;
  const std::string logPath = dir.File("log.txt");
  FilterGraph graph(SourceConfig(TestAudio()), true, logPath);
  graph.RunToEnd();
  const std::string closed = ReadFile(logPath);
  const std::string last = "\n--- Close Log --- \n";
  // Guards the subtraction below, which would wrap around for a file shorter than the closing
  // text.
  ASSERT_GE(closed.size(), last.size());
  EXPECT_EQ(closed.substr(closed.size() - last.size()), last);
  EXPECT_EQ(CountOf(closed, last), 1);
  // Streaming again, and stopping again, writes nothing more.
  ASSERT_EQ(graph.driver().Pause(), S_OK);
  // This query writes a line while a log is open, so it would show up in the file if streaming
  // again had reopened the log.
  graph.filter().Query<IMediaEventSink>(IID_IMediaEventSink)->Release();
  ASSERT_EQ(graph.driver().Stop(), S_OK);
  EXPECT_EQ(ReadFile(logPath), closed);
}

}  // namespace
}  // namespace filter_test

}  // namespace quillfen
