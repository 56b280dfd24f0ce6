// WAV on standard input: a stream read front to back, with chunks in the order they come and
// a data size that a streaming writer could not fill in.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/support/signal_generators.h"
#include "tests/support/wav_bytes.h"
#include "tools/capture/wav_reader.h"

namespace quillfen {

namespace {

struct StreamResult {
  bool opened = false;
  std::string error;
  std::string data;
  bool lengthKnown = false;
  bool endedEarly = false;
};

// Opens `bytes` as a stream whose first four bytes were taken already, and reads it all.
StreamResult ReadStream(const std::string& bytes) {
  StreamResult result;
  std::string copy = bytes + '\0';
  std::FILE* file = fmemopen(copy.data(), bytes.size(), "rb");
  if (file == nullptr) return result;
  std::uint8_t head[4] = {};
  const std::size_t got = std::fread(head, 1, 4, file);
  WavReader reader;
  result.opened = reader.OpenStream(file, head, got, result.error);
  if (result.opened) {
    result.lengthKnown = reader.lengthKnown();
    std::uint8_t buffer[1000];  // not a multiple of the data: reads end inside it
    std::size_t n = 0;
    while ((n = reader.Read(buffer, sizeof buffer)) > 0) {
      result.data.append(reinterpret_cast<const char*>(buffer), n);
    }
    result.endedEarly = reader.endedEarly();
  }
  std::fclose(file);
  return result;
}

std::string SetLe32(std::string bytes, std::size_t at, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  return bytes;
}

TEST(WavStreamReader, ReadsTheDataWhateverItsDeclaredSize) {
  const auto samples = qf_test::GenerateSignal(qf_test::SignalKind::kTwoTones, 48000, 1000);
  const std::string pcm = qf_test::PcmBytes(samples);
  const std::string wav = qf_test::WavFileBytes(samples);
  const std::string withExtra = wav + "trailing bytes after the data chunk";
  qf_test::WavLayout listed;
  listed.listChunkBeforeData = true;

  const struct {
    const char* name;
    std::string bytes;
    bool lengthKnown;
    std::string data;
  } cases[] = {
      {"declared", wav, true, pcm},
      {"declared, more follows", withExtra, true, pcm},
      {"odd chunk before data", qf_test::WavFileBytes(samples, listed), true, pcm},
      {"size 0", SetLe32(withExtra, 40, 0), false,
       pcm + std::string("trailing bytes after the data chunk").substr(0, 32)},
      {"size unknown", SetLe32(wav, 40, 0xFFFFFFFFu), false, pcm},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const StreamResult r = ReadStream(c.bytes);
    ASSERT_TRUE(r.opened) << r.error;
    EXPECT_EQ(r.lengthKnown, c.lengthKnown);
    EXPECT_TRUE(r.data == c.data) << r.data.size() << " bytes";
    EXPECT_FALSE(r.endedEarly);
  }

  // A declared size the stream does not reach: what came, and a note of it.
  const StreamResult cut = ReadStream(SetLe32(wav, 40, 8000));
  ASSERT_TRUE(cut.opened);
  EXPECT_TRUE(cut.data == pcm);
  EXPECT_TRUE(cut.endedEarly);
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
    const StreamResult r = ReadStream(c.bytes);
    EXPECT_FALSE(r.opened);
    EXPECT_NE(r.error.find(c.says), std::string::npos) << r.error;
  }
}

}  // namespace

}  // namespace quillfen
