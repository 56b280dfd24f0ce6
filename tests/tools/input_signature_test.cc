// What the host takes an input for from its first bytes: WAV in both forms, the containers it
// refuses by name, and raw PCM, which may begin with anything, not taken for one of them.
#include "tools/capture/input_signature.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/signal_generators.h"
#include "tests/support/wav_bytes.h"

namespace quillfen {

namespace {

using Kind = InputSignature::Kind;

// Two Layer II frames at 224 kbit/s and 44.1 kHz without padding (731 bytes each), as a
// capture of this filter begins; `second` false spoils the second's sync.
std::string MpegFrames(bool second) {
  std::string frame(731, '\0');
  frame[0] = '\xFF';
  frame[1] = '\xFD';  // MPEG-1, Layer II, no CRC
  frame[2] = '\xB0';  // bit-rate index 11, 44.1 kHz, no padding
  std::string next = frame;
  if (!second) next[1] = '\x00';
  return frame + next;
}

// Two ADTS frames of 100 bytes.
std::string AdtsFrames() {
  std::string frame(100, '\0');
  const unsigned char header[7] = {0xFF, 0xF1, 0x50, 0x80, 100 >> 3, (100 & 7) << 5, 0xFC};
  frame.replace(0, 7, reinterpret_cast<const char*>(header), 7);
  return frame + frame;
}

struct SignatureCase {
  const char* name;
  std::string head;
  Kind kind;
  const char* says;  // a part of the name given, for kOther
};
void PrintTo(const SignatureCase& c, std::ostream* os) { *os << c.name; }

std::vector<SignatureCase> SignatureCases() {
  const std::string wav =
      qf_test::WavFileBytes(qf_test::GenerateSignal(qf_test::SignalKind::kTwoTones, 48000, 1000));
  const std::string noise =
      qf_test::PcmBytes(qf_test::GenerateSignal(qf_test::SignalKind::kWhiteNoise, 48000, 4000));
  return {
      {"Wav", wav, Kind::kWav, ""},
      {"Rf64", "RF64\xFF\xFF\xFF\xFFWAVEds64", Kind::kWav, ""},
      {"Bw64", "BW64\xFF\xFF\xFF\xFFWAVEds64", Kind::kWav, ""},
      {"Flac", std::string("fLaC\0\0\0\x22", 8) + std::string(40, '\x12'), Kind::kOther, "FLAC"},
      {"Ogg", std::string("OggS\0\x02", 6) + std::string(30, '\0'), Kind::kOther, "Ogg"},
      {"Aiff", std::string("FORM\0\0\x4B\x2E", 8) + "AIFFCOMM", Kind::kOther, "AIFF"},
      {"Aifc", std::string("FORM\0\0\x4B\x2E", 8) + "AIFCFVER", Kind::kOther, "AIFF"},
      {"Id3", std::string("ID3\x04\0\0\0\0\x23\x54", 10) + "TSSE", Kind::kOther, "MP3"},
      {"MpegFrames", MpegFrames(true), Kind::kOther, "MPEG audio"},
      {"AdtsFrames", AdtsFrames(), Kind::kOther, "AAC"},
      {"Wave64", std::string("riff\x2E\x91\xCF\x11\xA5\xD6\x28\xDB", 12), Kind::kOther, "Wave64"},
      {"Rifx", "RIFX" + std::string(4, '\0') + "WAVE", Kind::kOther, "RIFX"},
      {"RiffOfAnotherForm", "RIFF" + std::string(4, '\0') + "AVI LIST", Kind::kOther, "no WAVE"},
      {"Mp4", std::string("\0\0\0\x20", 4) + "ftypM4A ", Kind::kOther, "MP4"},
      {"Matroska", std::string("\x1A\x45\xDF\xA3\x9F\x42\x86\x81", 8), Kind::kOther, "Matroska"},
      {"Caf", std::string("caff\0\x01\0\0", 8), Kind::kOther, "CAF"},
      {"Au", std::string(".snd\0\0\0\x20", 8), Kind::kOther, "AU"},
      // Raw PCM: none of these is taken for a container.
      {"RawSilence", std::string(4096, '\0'), Kind::kUnknown, ""},
      {"RawMinusOne", std::string(4096, '\xFF'), Kind::kUnknown, ""},
      {"RawNoise", noise, Kind::kUnknown, ""},
      {"RawWithOneFrameSync", MpegFrames(false), Kind::kUnknown, ""},
      {"RawShort", "\x01\x02\x03", Kind::kUnknown, ""},
      {"Empty", "", Kind::kUnknown, ""},
  };
}

class SignatureTest : public ::testing::TestWithParam<SignatureCase> {};

TEST_P(SignatureTest, TellsWhatTheInputIs) {
  const SignatureCase& c = GetParam();
  const auto* head = reinterpret_cast<const std::uint8_t*>(c.head.data());
  // As the host reads a stream: the first bytes, then more when they are asked for.
  std::size_t count = c.head.size() < kSignatureBytes ? c.head.size() : kSignatureBytes;
  const std::size_t needed = SignatureBytesNeeded(head, count);
  ASSERT_LE(needed, kMostSignatureBytes);
  if (needed > count) count = needed < c.head.size() ? needed : c.head.size();
  const InputSignature signature = IdentifyInput(head, count);
  EXPECT_EQ(signature.kind, c.kind);
  EXPECT_NE(signature.name.find(c.says), std::string::npos) << signature.name;
}

INSTANTIATE_TEST_SUITE_P(Heads, SignatureTest, ::testing::ValuesIn(SignatureCases()),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace

}  // namespace quillfen
