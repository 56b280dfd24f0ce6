// CaptureInput: what quillfen-capture captures: the built-in test programme, a WAV file, or
// standard input (a WAV stream, or raw pairs), opened and checked before anything else is
// made, and what reading it came to after the capture.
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

class CaptureInput {
 public:
  CaptureInput() = default;
  CaptureInput(const CaptureInput&) = delete;
  CaptureInput& operator=(const CaptureInput&) = delete;

  // Opens the input `options` name. Empty when it can be captured; otherwise the one-line
  // refusal (with the commands that convert it, where that helps). A read that `*interrupted`
  // breaks off before any audio came is refused too. Warnings about an input that is captured
  // anyway are in warnings().
  std::string Open(const CaptureOptions& options, const volatile std::sig_atomic_t* interrupted);

  PcmReader& source() { return *source_; }
  // "standard input", the WAV file's name, or the test programme's.
  const std::string& name() const { return name_; }
  // The input's pairs, when its length is known; 0 otherwise.
  std::uint64_t totalPairs() const { return totalPairs_; }
  const std::vector<std::string>& warnings() const { return warnings_; }

  // After the capture: the failed read that ended the input (empty when none), the bytes of
  // a last, incomplete pair that were dropped, and whether a WAV stream ended before its
  // declared size.
  std::string ReadFailure(const CaptureOptions& options) const;
  std::size_t droppedBytes() const;
  bool endedEarly() const { return wavInput_ && wav_.endedEarly(); }

 private:
  std::string OpenStandardInput(const volatile std::sig_atomic_t* interrupted);
  std::string OpenWavFile(const std::string& path);

  std::vector<char> fileBuffer_;  // outlives file_, which it buffers
  OwnedFile file_;
  WavReader wav_;
  std::unique_ptr<PcmReader> source_;
  RawPcmReader* raw_ = nullptr;  // source_, for raw standard input
  bool wavInput_ = false;
  std::string name_;
  std::uint64_t totalPairs_ = 0;
  std::vector<std::string> warnings_;
};

}  // namespace quillfen

#endif  // QUILLFEN_TOOLS_CAPTURE_CAPTURE_INPUT_H_
