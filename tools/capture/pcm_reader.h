// PcmReader: where a host's 48 kHz 16-bit stereo PCM comes from, in whole pairs.
#ifndef QUILLFEN_TOOLS_CAPTURE_PCM_READER_H_
#define QUILLFEN_TOOLS_CAPTURE_PCM_READER_H_

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "tools/capture/wav_reader.h"

namespace quillfen {

constexpr std::size_t kPairBytes = 4;  // left then right, signed 16-bit little-endian

class PcmReader {
 public:
  virtual ~PcmReader() = default;
  // Fills `out` with up to `maxBytes` (a multiple of 4) of whole pairs; fewer only at the end
  // of the input. Returns the bytes filled, 0 at the end.
  virtual std::size_t Read(std::uint8_t* out, std::size_t maxBytes) = 0;
};

// The sample data of an opened WAV file.
class WavPcmReader : public PcmReader {
 public:
  explicit WavPcmReader(WavReader& reader) : reader_(reader) {}
  std::size_t Read(std::uint8_t* out, std::size_t maxBytes) override {
    return reader_.Read(out, maxBytes);
  }

 private:
  WavReader& reader_;
};

// Raw pairs from a stream such as standard input. Reads until the buffer is full or the
// stream ends; a partial pair at the very end is dropped and counted. When `*interrupted`
// becomes nonzero (a signal handler sets it, and the signal breaks off a waiting read) the
// input ends there, as at the end of the stream, so that the capture is still finished; a
// pair that the interrupt cut is dropped without being counted (the input itself is whole).
class RawPcmReader : public PcmReader {
 public:
  explicit RawPcmReader(std::FILE* stream, const volatile std::sig_atomic_t* interrupted = nullptr)
      : stream_(stream), interrupted_(interrupted) {}
  // Bytes already taken from the stream (to tell what it is) that come first.
  void SetPrefix(const std::uint8_t* bytes, std::size_t count);
  std::size_t Read(std::uint8_t* out, std::size_t maxBytes) override;
  // Bytes of a last, incomplete pair that were dropped (0 to 3).
  std::size_t droppedBytes() const { return dropped_; }
  bool readError() const { return error_; }
  // The errno of the failed read.
  int errorCode() const { return errorCode_; }

 private:
  std::FILE* stream_;
  const volatile std::sig_atomic_t* interrupted_;
  std::vector<std::uint8_t> prefix_;
  std::size_t prefixTaken_ = 0;
  std::size_t dropped_ = 0;
  bool error_ = false;
  int errorCode_ = 0;
  bool ended_ = false;
};

}  // namespace quillfen

#endif  // QUILLFEN_TOOLS_CAPTURE_PCM_READER_H_
