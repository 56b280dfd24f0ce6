/*
 * Turns the command line's input into a PcmReader, or into a message that says why it cannot be
 * captured. Open sets up the test programme itself, sends standard input and whatever is not a
 * regular file to OpenStream, and a regular file to OpenWavFile; an empty string means success on
 * each route. Success sets source_, which source() dereferences, so Open has to succeed before
 * source() is called. For input that is read, it also sets raw_ or wavInput_, by which ReadFailure
 * and ending pick the reader to ask after the capture.
 */
#include "tools/capture/capture_input.h"

#include <cerrno>
#include <cstring>

#include "tools/capture/host_system.h"
#include "tools/capture/input_signature.h"
#include "tools/capture/stream_fill.h"
#include "tools/capture/test_programme.h"

namespace quillfen {

namespace {

// The commands that turn `input` into what a capture takes.
std::string ConversionHint(const std::string& input) {
  // Standard input has no path to convert, so the hint shows a placeholder; a path is quoted so
  // that it can be pasted into a shell.
  const std::string in = input == "-" ? "INPUT" : ShellQuoted(input);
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
    // 0xFFFE is WAVE_FORMAT_EXTENSIBLE, whose sample type stands in a subformat field, so the bare
    // tag number would not tell the user what is wrong.
    kind = "extensible without a PCM subformat";
  } else {
    kind = "format tag " + std::to_string(f.formatTag);
  }
  std::string text = std::to_string(f.sampleRate) + " Hz, " + std::to_string(f.channels) +
                     (f.channels == 1 ? " channel, " : " channels, ") + kind;
  // Without this, a 48000 Hz stereo 16-bit file with 6-byte blocks would be refused with a
  // description that meets every need listed in kNeeds.
  if (f.pcm && f.channels == 2 && f.bitsPerSample == 16 && f.blockAlign != 4) {
    text += ", block size " + std::to_string(f.blockAlign);
  }
  return text;
}

bool IsCapturable(const WavFormat& f) {
  // A block of 4 bytes is two 16-bit samples with no padding between pairs.
  return f.pcm && f.channels == 2 && f.sampleRate == 48000 && f.bitsPerSample == 16 &&
         f.blockAlign == 4;
}

constexpr char kNeeds[] = "a capture needs 48000 Hz, 2 channels, 16-bit integer PCM";

constexpr char kInterruptedBeforeAudio[] =
    "interrupted before any audio arrived: nothing was captured";

// Reads the first bytes of `stream` into `head` as IdentifyInput needs them; the count read.
std::size_t ReadSignature(std::FILE* stream, std::uint8_t* head,
                          const volatile std::sig_atomic_t* interrupted) {
  // Two steps, so that a live pipe is not waited on for bytes that only some signatures need.
  // `head` must have room for the longest signature, hence kMostSignatureBytes in OpenStream.
  StreamFill fill = FillFromStream(stream, head, kSignatureBytes, interrupted);
  std::size_t got = fill.filled;
  if (!fill.ended) {
    const std::size_t needed = SignatureBytesNeeded(head, got);
    // Both counts are unsigned: the test keeps needed - got from wrapping when enough has been
    // read already.
    if (needed > got) got += FillFromStream(stream, head + got, needed - got, interrupted).filled;
  }
  return got;
}

}  // namespace

std::string CaptureInput::Refusal(const std::string& what) const {
  return name_ + ": " + what + ConversionHint(input_);
}

std::string CaptureInput::Open(const CaptureOptions& options,
                               const volatile std::sig_atomic_t* interrupted) {
  input_ = options.input;
  if (options.input.empty()) {
    name_ = kTestProgrammeName;
    source_ = std::make_unique<TestProgrammeReader>();
    totalPairs_ = kTestProgrammePairs;
    return "";
  }
  if (options.input == "-") {
    name_ = "standard input";
    // Keystrokes are no audio: a terminal is never captured.
    if (StandardInputSource() == InputSource::kTerminal) {
      return "standard input is a terminal: pipe the audio in (... | quillfen-capture -), or "
             "name a file";
    }
    UseBinaryStandardInput();
    // Standard input stays open, with this buffer, until the process has ended.
    static char stdinBuffer[kInputBufferBytes];
    UseInputBuffer(stdin, stdinBuffer);
    return OpenStream(stdin, interrupted);
  }
  name_ = options.input;
  const PathKind kind = KindOf(options.input);
  if (kind == PathKind::kDirectory) return "cannot read '" + name_ + "': it is a directory";
  // A FIFO's open waits for its writer; an interrupt breaks it off.
  errno = 0;
  file_.reset(OpenForReading(options.input));
  if (!file_) {
    // Tested before errno is used: a signal that breaks off the open makes it fail too, and would
    // otherwise be reported as a system error.
    if (*interrupted != 0) return kInterruptedBeforeAudio;
    return "cannot open '" + name_ + "': " + SystemErrorText(errno);
  }
  // The stream goes on using this memory, so the vector must not be resized while file_ is open.
  fileBuffer_.resize(kInputBufferBytes);
  UseInputBuffer(file_.get(), fileBuffer_.data());
  // A pipe, a FIFO or a device is read front to back, as standard input is.
  if (kind != PathKind::kFile) return OpenStream(file_.get(), interrupted);
  return OpenWavFile();
}

std::string CaptureInput::OpenStream(std::FILE* stream,
                                     const volatile std::sig_atomic_t* interrupted) {
  std::uint8_t head[kMostSignatureBytes] = {};
  const std::size_t got = ReadSignature(stream, head, interrupted);
  // An interrupt or a failed read can leave `head` short, and a short head could be taken for raw
  // PCM, so both are ruled out before it is identified.
  if (*interrupted != 0) return kInterruptedBeforeAudio;
  if (std::ferror(stream)) {
    const std::string what = input_ == "-" ? name_ : "'" + name_ + "'";
    return "reading " + what + " failed: " + SystemErrorText(errno);
  }
  const InputSignature signature = IdentifyInput(head, got);
  if (signature.kind == InputSignature::Kind::kOther) {
    return Refusal("the input is " + signature.name + ", not WAV or raw PCM; " + kNeeds);
  }
  if (signature.kind == InputSignature::Kind::kWav) {
    std::string error;
    // A pipe cannot be rewound, so the WAV reader is handed the bytes already taken from it.
    if (!wav_.OpenStream(stream, head, got < kSignatureBytes ? got : kSignatureBytes, error,
                         interrupted)) {
      if (*interrupted != 0) return kInterruptedBeforeAudio;
      return Refusal(error);
    }
    if (!IsCapturable(wav_.format())) {
      return Refusal("the input is " + Describe(wav_.format()) + "; " + kNeeds);
    }
    // When the stream's length is not known, totalPairs_ stays 0, which stands for unknown.
    if (wav_.lengthKnown()) totalPairs_ = wav_.dataBytes() / kPairBytes;
    source_ = std::make_unique<WavPcmReader>(wav_);
    wavInput_ = true;
    return "";
  }
  auto raw = std::make_unique<RawPcmReader>(stream, interrupted);
  // In a raw stream the signature bytes are already audio; without this the capture would lose its
  // start.
  raw->SetPrefix(head, got);
  // raw_ does not own the reader. Moving the unique_ptr leaves the object where it is, so the
  // pointer holds as long as source_ keeps it.
  raw_ = raw.get();
  source_ = std::move(raw);
  return "";
}

std::string CaptureInput::OpenWavFile() {
  std::uint8_t head[kMostSignatureBytes] = {};
  const std::size_t got = std::fread(head, 1, sizeof head, file_.get());
  const InputSignature signature = IdentifyInput(head, got);
  if (signature.kind == InputSignature::Kind::kOther) {
    return Refusal("the input is " + signature.name + ", not WAV; " + kNeeds);
  }
  std::string error;
  if (!SeekStream(file_.get(), 0)) return Refusal("cannot read the input as a seekable file");
  // Bytes with no known signature get this far too, and are refused with the error set here.
  if (!wav_.Open(file_.get(), error)) return Refusal(error);
  if (!IsCapturable(wav_.format())) {
    return Refusal("the input is " + Describe(wav_.format()) + "; " + kNeeds);
  }
  totalPairs_ = wav_.dataBytes() / kPairBytes;
  source_ = std::make_unique<WavPcmReader>(wav_);
  wavInput_ = true;
  return "";
}

std::string CaptureInput::ReadFailure() const {
  // The test programme sets neither raw_ nor wavInput_, so it reports no failure.
  const bool failed = raw_ != nullptr ? raw_->readError() : wavInput_ && wav_.readError();
  if (!failed) return "";
  const int error = raw_ != nullptr ? raw_->errorCode() : wav_.errorCode();
  return "reading " + (input_ == "-" ? name_ : "'" + name_ + "'") + " failed" +
         (error != 0 ? ": " + SystemErrorText(error) : "");
}

InputEnding CaptureInput::ending() const {
  InputEnding ending;
  if (raw_ != nullptr) {
    // Raw pairs declare no length, so the other fields keep their defaults.
    ending.droppedBytes = raw_->droppedBytes();
  } else if (wavInput_) {
    ending.droppedBytes = wav_.droppedBytes();
    ending.endedEarly = wav_.endedEarly();
    ending.declaredBytes = wav_.declaredBytes();
    ending.presentBytes = wav_.presentBytes();
  }
  return ending;
}

}  // namespace quillfen
