#include "tools/capture/capture_input.h"

#include <cerrno>
#include <cstring>

#include "tools/capture/host_system.h"
#include "tools/capture/stream_fill.h"
#include "tools/capture/test_programme.h"

namespace quillfen {

namespace {

std::string Quoted(const std::string& path) {
  std::string q = "'";
  for (char c : path) {
    if (c == '\'') {
      q += "'\\''";
    } else {
      q += c;
    }
  }
  return q + "'";
}

// The commands that turn `input` into what a capture takes.
std::string ConversionHint(const std::string& input) {
  const std::string in = input == "-" ? "INPUT" : Quoted(input);
  return "\n  convert it with: ffmpeg -i " + in +
         " -ar 48000 -ac 2 -c:a pcm_s16le converted.wav\n"
         "               or: sox " +
         in + " -r 48000 -c 2 -b 16 -e signed-integer converted.wav";
}

std::string Describe(const WavFormat& f) {
  std::string kind;
  if (f.pcm) {
    kind = std::to_string(f.bitsPerSample) + "-bit integer PCM";
  } else if (f.floating) {
    kind = std::to_string(f.bitsPerSample) + "-bit float";
  } else if (f.formatTag == 0xFFFE) {
    kind = "extensible without a PCM subformat";
  } else {
    kind = "format tag " + std::to_string(f.formatTag);
  }
  std::string text = std::to_string(f.sampleRate) + " Hz, " + std::to_string(f.channels) +
                     (f.channels == 1 ? " channel, " : " channels, ") + kind;
  if (f.pcm && f.channels == 2 && f.bitsPerSample == 16 && f.blockAlign != 4) {
    text += ", block size " + std::to_string(f.blockAlign);
  }
  return text;
}

bool IsCapturable(const WavFormat& f) {
  return f.pcm && f.channels == 2 && f.sampleRate == 48000 && f.bitsPerSample == 16 &&
         f.blockAlign == 4;
}

std::string FormatRefusal(const std::string& input, const WavFormat& f) {
  return (input == "-" ? std::string("standard input") : input) + ": the input is " + Describe(f) +
         "; a capture needs 48000 Hz, 2 channels, 16-bit integer PCM" + ConversionHint(input);
}

constexpr char kInterruptedBeforeAudio[] =
    "interrupted before any audio arrived: nothing was captured";

}  // namespace

std::string CaptureInput::Open(const CaptureOptions& options,
                               const volatile std::sig_atomic_t* interrupted) {
  if (options.input.empty()) {
    name_ = options.input;
    source_ = std::make_unique<TestProgrammeReader>();
    totalPairs_ = kTestProgrammePairs;
    return "";
  }
  if (options.input == "-") {
    name_ = "standard input";
    return OpenStandardInput(interrupted);
  }
  name_ = options.input;
  return OpenWavFile(options.input);
}

std::string CaptureInput::OpenStandardInput(const volatile std::sig_atomic_t* interrupted) {
  UseBinaryStandardInput();
  // Standard input stays open, with this buffer, until the process has ended.
  static char stdinBuffer[kInputBufferBytes];
  UseInputBuffer(stdin, stdinBuffer);
  std::uint8_t head[4] = {};
  std::size_t got = 0;
  while (got < sizeof head) {
    const std::size_t n = std::fread(head + got, 1, sizeof head - got, stdin);
    if (n == 0) break;
    got += n;
  }
  if (*interrupted != 0) return kInterruptedBeforeAudio;
  if (std::ferror(stdin)) return "reading standard input failed: " + SystemErrorText(errno);
  if (got == 4 && std::memcmp(head, "RIFF", 4) == 0) {
    std::string error;
    if (!wav_.OpenStream(stdin, head, got, error, interrupted)) {
      if (*interrupted != 0) return kInterruptedBeforeAudio;
      return "standard input: " + error + ConversionHint("-");
    }
    if (!IsCapturable(wav_.format())) return FormatRefusal("-", wav_.format());
    if (wav_.lengthKnown()) totalPairs_ = wav_.dataBytes() / kPairBytes;
    source_ = std::make_unique<WavPcmReader>(wav_);
    wavInput_ = true;
    return "";
  }
  auto raw = std::make_unique<RawPcmReader>(stdin, interrupted);
  raw->SetPrefix(head, got);
  raw_ = raw.get();
  source_ = std::move(raw);
  return "";
}

std::string CaptureInput::OpenWavFile(const std::string& path) {
  if (IsDirectory(path)) return "cannot read '" + path + "': it is a directory";
  file_.reset(std::fopen(path.c_str(), "rb"));
  if (!file_) return "cannot open '" + path + "': " + SystemErrorText(errno);
  fileBuffer_.resize(kInputBufferBytes);
  UseInputBuffer(file_.get(), fileBuffer_.data());
  std::string error;
  if (!wav_.Open(file_.get(), error)) return path + ": " + error + ConversionHint(path);
  if (!IsCapturable(wav_.format())) return FormatRefusal(path, wav_.format());
  if (wav_.truncated()) {
    warnings_.push_back(path + ": the data chunk is cut short (" +
                        std::to_string(wav_.declaredDataBytes()) + " bytes declared, " +
                        std::to_string(wav_.dataBytes()) + " present); capturing what is there");
  }
  totalPairs_ = wav_.dataBytes() / kPairBytes;
  source_ = std::make_unique<WavPcmReader>(wav_);
  wavInput_ = true;
  return "";
}

std::string CaptureInput::ReadFailure(const CaptureOptions& options) const {
  const bool failed = raw_ != nullptr ? raw_->readError() : wavInput_ && wav_.readError();
  if (!failed) return "";
  const int error = raw_ != nullptr ? raw_->errorCode() : wav_.errorCode();
  return "reading " +
         (options.input == "-" ? std::string("standard input") : "'" + options.input + "'") +
         " failed" + (error != 0 ? ": " + SystemErrorText(error) : "");
}

std::size_t CaptureInput::droppedBytes() const {
  return raw_ != nullptr ? raw_->droppedBytes() : wav_.droppedBytes();
}

}  // namespace quillfen
