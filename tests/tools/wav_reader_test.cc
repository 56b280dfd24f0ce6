// The host's WAV reader: a file read by seeking and the same bytes read front to back as a
// stream give the same data and say the same of its end (its length declared or unknown, cut
// short, cut inside a pair), also for RF64; and what a stream cannot be read as.
#include "tools/capture/wav_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>

#include "tests/support/signal_generators.h"
#include "tests/support/wav_bytes.h"

namespace quillfen {

namespace {

struct ReadResult {
  bool opened = false;
  std::string error;
  std::string data;
  bool lengthKnown = false;
  std::uint64_t presentBytes = 0;
  bool endedEarly = false;
  std::size_t droppedBytes = 0;
};

// Reads all of `bytes` through Open (as a file) or OpenStream (its first four bytes taken
// already, as the host does to tell what a stream is).
ReadResult ReadAll(const std::string& bytes, bool asStream) {
  ReadResult result;
  std::string copy = bytes + '\0';
  std::FILE* file = fmemopen(copy.data(), bytes.size(), "rb");
  if (file == nullptr) return result;
  WavReader reader;
  if (asStream) {
    std::uint8_t head[4] = {};
    const std::size_t got = std::fread(head, 1, 4, file);
    result.opened = reader.OpenStream(file, head, got, result.error);
  } else {
    result.opened = reader.Open(file, result.error);
  }
  if (result.opened) {
    result.lengthKnown = reader.lengthKnown();
    std::uint8_t buffer[1000];  // not a multiple of the data: reads end inside it
    std::size_t n = 0;
    while ((n = reader.Read(buffer, sizeof buffer)) > 0) {
      result.data.append(reinterpret_cast<const char*>(buffer), n);
    }
    result.presentBytes = reader.presentBytes();
    result.endedEarly = reader.endedEarly();
    result.droppedBytes = reader.droppedBytes();
  }
  std::fclose(file);
  return result;
}

std::string SetLe32(std::string bytes, std::size_t at, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  return bytes;
}

std::string Le64Bytes(std::uint64_t value) {
  std::string bytes;
  for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  return bytes;
}

// A canonical 44-byte-header WAV in its 64-bit form, as a writer of large files leaves it: an
// RF64 header, a "ds64" chunk giving `dataSize` (0 when the writer could not know it), and a
// data chunk whose 32-bit size is 0xFFFFFFFF.
std::string Rf64(const std::string& wav, std::uint64_t dataSize, const char* name = "RF64") {
  std::string out = std::string(name) + "\xFF\xFF\xFF\xFF" + "WAVE";
  out += std::string("ds64") + std::string("\x1C\0\0\0", 4) + Le64Bytes(0) + Le64Bytes(dataSize) +
         Le64Bytes(0) + std::string(4, '\0');
  out += wav.substr(12, 24);  // the format chunk
  out += std::string("data\xFF\xFF\xFF\xFF") + wav.substr(44);
  return out;
}

struct EndCase {
  const char* name;
  std::string bytes;
  bool lengthKnown;
  std::size_t dataBytes;  // of the whole pairs read, from the start of the samples
  bool endedEarly;
  std::size_t droppedBytes;
};
void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

std::vector<EndCase> EndCases() {
  const auto samples = qf_test::GenerateSignal(qf_test::SignalKind::kTwoTones, 48000, 1000);
  const std::string wav = qf_test::WavFileBytes(samples);  // 4000 data bytes
  const std::string list = std::string("LIST\x04\0\0\0INFO", 12);
  qf_test::WavLayout listed;
  listed.listChunkBeforeData = true;
  return {
      {"Declared", wav, true, 4000, false, 0},
      {"DeclaredMoreFollows", wav + list, true, 4000, false, 0},
      {"OddChunkBeforeData", qf_test::WavFileBytes(samples, listed), true, 4000, false, 0},
      {"CutInsideAPair", wav.substr(0, 44 + 2399), true, 2396, true, 3},
      {"CutAtAPair", wav.substr(0, 44 + 2400), true, 2400, true, 0},
      {"DeclaredSizeEndsInsideAPair", SetLe32(wav, 40, 3998) + list, true, 3996, false, 2},
      {"SizeZeroWithAudio", SetLe32(wav, 40, 0), false, 4000, false, 0},
      {"SizeZeroWithAudioCutInsideAPair", SetLe32(wav, 40, 0).substr(0, 44 + 2401), false, 2400,
       false, 1},
      {"SizeUnknown", SetLe32(wav, 40, 0xFFFFFFFFu), false, 4000, false, 0},
      {"Rf64", Rf64(wav, 4000), true, 4000, false, 0},
      {"Bw64CutShort", Rf64(wav, 8000, "BW64"), true, 4000, true, 0},
      {"Rf64SizeUnknown", Rf64(wav, 0), false, 4000, false, 0},
      {"Rf64SizeBeyondAnyFile", Rf64(wav, 0x7FFFFFFFFFFFFFFEull), true, 4000, true, 0},
      {"Rf64SizeAllOnes", Rf64(wav, 0xFFFFFFFFFFFFFFFFull), true, 4000, true, 0},
  };
}

class WavReaderEnd : public ::testing::TestWithParam<EndCase> {};

TEST_P(WavReaderEnd, FileAndStreamSayTheSame) {
  const EndCase& c = GetParam();
  const std::string pcm = c.bytes.substr(c.bytes.find("data") + 8, c.dataBytes);
  for (const bool asStream : {false, true}) {
    SCOPED_TRACE(asStream ? "stream" : "file");
    const ReadResult r = ReadAll(c.bytes, asStream);
    ASSERT_TRUE(r.opened) << r.error;
    EXPECT_EQ(r.lengthKnown, c.lengthKnown);
    EXPECT_EQ(r.data.size(), c.dataBytes);
    EXPECT_TRUE(r.data == pcm.substr(0, c.dataBytes));
    EXPECT_EQ(r.endedEarly, c.endedEarly);
    EXPECT_EQ(r.droppedBytes, c.droppedBytes);
    EXPECT_EQ(r.presentBytes, c.dataBytes + c.droppedBytes);
  }
}

INSTANTIATE_TEST_SUITE_P(Ends, WavReaderEnd, ::testing::ValuesIn(EndCases()),
                         [](const auto& test) { return std::string(test.param.name); });

// A size of 0 followed by nothing but chunks is an empty data chunk, in a file; a stream
// cannot look ahead, and takes what follows as the data's.
TEST(WavReaderFile, EmptyDataChunkFollowedByChunksHoldsNoAudio) {
  const auto samples = qf_test::GenerateSignal(qf_test::SignalKind::kTwoTones, 48000, 10);
  const std::string wav = qf_test::WavFileBytes(samples).substr(0, 44);
  const ReadResult r = ReadAll(SetLe32(wav, 40, 0) + std::string("LIST\x04\0\0\0INFO", 12), false);
  ASSERT_TRUE(r.opened) << r.error;
  EXPECT_TRUE(r.lengthKnown);
  EXPECT_EQ(r.data, "");
  EXPECT_FALSE(r.endedEarly);
}

TEST(WavStreamReader, RefusesWhatCannotBeReadFrontToBack) {
  const auto samples = qf_test::GenerateSignal(qf_test::SignalKind::kTone1k, 48000, 100);
  qf_test::WavLayout formatLast;
  formatLast.formatAfterData = true;
  const struct {
    const char* name;
    std::string bytes;
    const char* says;
  } cases[] = {
      {"format after data", qf_test::WavFileBytes(samples, formatLast), "comes before its format"},
      {"not RIFF at all", "RIFX0000WAVE", "not a WAV stream"},
      {"header only", qf_test::WavFileBytes(samples).substr(0, 12), "no format chunk"},
      {"format chunk cut short", qf_test::WavFileBytes(samples).substr(0, 28), "cut short"},
      {"no data chunk", qf_test::WavFileBytes(samples).substr(0, 36), "no data chunk"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ReadResult r = ReadAll(c.bytes, true);
    EXPECT_FALSE(r.opened);
    EXPECT_NE(r.error.find(c.says), std::string::npos) << r.error;
  }
}

}  // namespace

}  // namespace quillfen
