// WavReader: finds the PCM data of a RIFF/WAVE file and reads it in whole sample frames.
//
// Chunks may come in any order (a "fmt " after the "data" chunk, "LIST", "fact" or others
// anywhere); each chunk of odd size is followed by one pad byte. The format is taken from
// WAVE_FORMAT_PCM (1) or from WAVE_FORMAT_EXTENSIBLE (0xFFFE) with the PCM subformat. A data
// chunk that claims more bytes than the file holds is read up to the end of the file, and one
// whose size is 0xFFFFFFFF (a writer that never came back to fill it in) runs to the end of the
// file; `truncated` then tells the caller. Only whole frames (nBlockAlign bytes) are returned.
// Open needs a seekable file; OpenStream reads a WAV stream (standard input) front to back.
#ifndef QUILLFEN_TOOLS_CAPTURE_WAV_READER_H_
#define QUILLFEN_TOOLS_CAPTURE_WAV_READER_H_

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <string>

namespace quillfen {

struct WavFormat {
  std::uint16_t formatTag = 0;  // as stored: 1, 0xFFFE, 3 ...
  bool pcm = false;             // integer PCM: tag 1, or 0xFFFE with the PCM subformat
  bool floating = false;        // IEEE float: tag 3, or 0xFFFE with the float subformat
  std::uint16_t channels = 0;
  std::uint32_t sampleRate = 0;
  std::uint16_t blockAlign = 0;
  std::uint16_t bitsPerSample = 0;
};

class WavReader {
 public:
  // Reads the chunk list of `file` (not owned; positioned at the start) and stops at the start
  // of the sample data. False, with `error` set to one line, when the file is not a WAV file
  // with a usable format and a data chunk.
  bool Open(std::FILE* file, std::string& error);

  // The same for a stream that cannot seek, whose first `prefixBytes` bytes (at most 12, the
  // start of the RIFF header) were read already and are passed in `prefix`. Chunks are taken in
  // the order they come; the format chunk must come before the data chunk. A data size of 0 or
  // 0xFFFFFFFF (a writer that streams cannot know it) means that the data runs to the end of
  // the stream. Reads that wait are broken off, as the end of the input, once `*interrupted`
  // is nonzero.
  bool OpenStream(std::FILE* file, const std::uint8_t* prefix, std::size_t prefixBytes,
                  std::string& error, const volatile std::sig_atomic_t* interrupted = nullptr);
  // For a stream: whether the data's length is known (dataBytes is then what it declared).
  bool lengthKnown() const { return lengthKnown_; }

  const WavFormat& format() const { return format_; }
  // The data chunk's bytes as the file holds them (whole frames only).
  std::uint64_t dataBytes() const { return dataBytes_; }
  // The size field of the data chunk promised more than the file holds (or was unknown).
  bool truncated() const { return truncated_; }
  std::uint32_t declaredDataBytes() const { return declaredBytes_; }

  // Reads up to `maxBytes` of sample data (rounded down to whole frames) into `out`; returns
  // the bytes read, 0 at the end of the data.
  std::size_t Read(std::uint8_t* out, std::size_t maxBytes);
  // A read of the sample data failed (not merely ended early); the data ends there.
  bool readError() const { return readError_; }
  int errorCode() const { return errorCode_; }
  // A stream's data ended before the size it declared.
  bool endedEarly() const { return endedEarly_; }
  // Bytes of a last, incomplete frame of a stream that were dropped.
  std::size_t droppedBytes() const { return dropped_; }

 private:
  std::FILE* file_ = nullptr;
  WavFormat format_;
  std::uint64_t dataBytes_ = 0;
  std::uint64_t remaining_ = 0;
  std::uint32_t declaredBytes_ = 0;
  bool truncated_ = false;
  bool readError_ = false;
  int errorCode_ = 0;
  bool streamed_ = false;
  bool lengthKnown_ = true;
  bool endedEarly_ = false;
  std::size_t dropped_ = 0;
  const volatile std::sig_atomic_t* interrupted_ = nullptr;
};

}  // namespace quillfen

#endif  // QUILLFEN_TOOLS_CAPTURE_WAV_READER_H_
