// CaptureInput: what quillfen-capture captures: the built-in test programme, a WAV file, or a
// stream (standard input, a FIFO, a device: a WAV stream, or raw pairs), opened and checked
// before anything else is made, and what reading it came to after the capture.
//
// What the first bytes say decides (input_signature.h): WAV and RF64 are read as WAV, every
// other container that is known by its signature is refused by name, and anything else is raw
// PCM on a stream and refused as no WAV in a file.
#ifndef QUILLFEN_TOOLS_CAPTURE_CAPTURE_INPUT_H_
#define QUILLFEN_TOOLS_CAPTURE_CAPTURE_INPUT_H_

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "common/owned_file.h"
#include "tools/capture/capture_options.h"
#include "tools/capture/pcm_reader.h"
#include "tools/capture/wav_reader.h"

namespace quillfen {

// How the input ended, once it has been read: alike for a file and the same bytes on a stream.
struct InputEnding {
  std::size_t droppedBytes = 0;  // of a last, incomplete pair
  bool endedEarly = false;       // the WAV data ended before its declared length
  std::uint64_t declaredBytes = 0;
  std::uint64_t presentBytes = 0;  // the WAV data bytes the input held
};

class CaptureInput {
 public:
  CaptureInput() = default;
  CaptureInput(const CaptureInput&) = delete;
  CaptureInput& operator=(const CaptureInput&) = delete;

  // Opens the input `options` name. Empty when it can be captured; otherwise the one-line
  // refusal (with the commands that convert it, where that helps). A read that `*interrupted`
  // breaks off before any audio came is refused too.
  std::string Open(const CaptureOptions& options, const volatile std::sig_atomic_t* interrupted);

  PcmReader& source() { return *source_; }
  // "standard input", the input's path, or the test programme's name.
  const std::string& name() const { return name_; }
  // The input's pairs, when its length is known; 0 otherwise.
  std::uint64_t totalPairs() const { return totalPairs_; }

  // After the capture: the failed read that ended the input (empty when none), and how it
  // ended.
  std::string ReadFailure() const;
  InputEnding ending() const;

 private:
  std::string OpenStream(std::FILE* stream, const volatile std::sig_atomic_t* interrupted);
  std::string OpenWavFile();
  std::string Refusal(const std::string& what) const;

  std::vector<char> fileBuffer_;  // outlives file_, which it buffers
  OwnedFile file_;
  WavReader wav_;
  std::unique_ptr<PcmReader> source_;
  RawPcmReader* raw_ = nullptr;  // source_, for raw pairs from a stream
  bool wavInput_ = false;
  std::string input_;  // as given: "-" or a path
  std::string name_;
  std::uint64_t totalPairs_ = 0;
};

}  // namespace quillfen

#endif  // QUILLFEN_TOOLS_CAPTURE_CAPTURE_INPUT_H_
