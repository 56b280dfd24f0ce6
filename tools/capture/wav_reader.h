// WavReader: finds the PCM data of a RIFF/WAVE file, or of its 64-bit form RF64 (also under
// the name BW64), and reads it in whole sample frames.
//
// Chunks may come in any order in a file (a "fmt " after the "data" chunk, "LIST", "fact" or
// others anywhere); each chunk of odd size is followed by one pad byte. The format is taken
// from WAVE_FORMAT_PCM (1) or from WAVE_FORMAT_EXTENSIBLE (0xFFFE) with the PCM subformat. An
// RF64 file's data size is the 64-bit one of its "ds64" chunk.
//
// The data's length: what the header declares; unknown (the data runs to the end of the input)
// when the size is 0xFFFFFFFF (a writer that never came back to fill it in, and RF64's size
// with no 64-bit one given), or 0 with audio after it (what a WAV written to a pipe carries; in
// a file, 0 followed by nothing but chunks is an empty data chunk). A file and a stream of the
// same bytes give the same data, and say the same of it afterwards: how many bytes the input
// held, whether it ended before the declared size, and the bytes of a last, incomplete frame,
// which is never returned.
//
// Open needs a seekable file (offsets past 4 GiB included); OpenStream reads a stream (a pipe,
// standard input) front to back.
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
  // the order they come; the format chunk must come before the data chunk. Reads that wait are
  // broken off, as the end of the input, once `*interrupted` is nonzero.
  bool OpenStream(std::FILE* file, const std::uint8_t* prefix, std::size_t prefixBytes,
                  std::string& error, const volatile std::sig_atomic_t* interrupted = nullptr);

  const WavFormat& format() const { return format_; }
  // Whether the header gives the data's length (declaredBytes is then that length).
  bool lengthKnown() const { return lengthKnown_; }
  std::uint64_t declaredBytes() const { return declaredBytes_; }
  // The whole frames that will be read, when that is known before reading: a file's (what it
  // holds, up to the declared length), a stream's of known length (the declared length); 0 for
  // a stream whose length is unknown.
  std::uint64_t dataBytes() const { return dataBytes_; }

  // Reads up to `maxBytes` of sample data (rounded down to whole frames) into `out`; returns
  // the bytes read, 0 at the end of the data.
  std::size_t Read(std::uint8_t* out, std::size_t maxBytes);
  // A read of the sample data failed (not merely ended early); the data ends there.
  bool readError() const { return readError_; }
  int errorCode() const { return errorCode_; }

  // Once Read has answered 0: the data bytes the input held (a last, incomplete frame
  // included), whether the data ended before its declared length, and the bytes of the last,
  // incomplete frame, which were dropped. An interrupted stream ends where it was broken off:
  // neither early nor with a dropped frame.
  std::uint64_t presentBytes() const { return presentBytes_; }
  bool endedEarly() const { return endedEarly_; }
  std::size_t droppedBytes() const { return dropped_; }

 private:
  std::size_t ReadFromFile(std::uint8_t* out, std::size_t maxBytes);
  std::size_t ReadFromStream(std::uint8_t* out, std::size_t maxBytes);
  bool Interrupted() const { return interrupted_ != nullptr && *interrupted_ != 0; }

  std::FILE* file_ = nullptr;
  WavFormat format_;
  bool streamed_ = false;
  bool lengthKnown_ = true;
  std::uint64_t declaredBytes_ = 0;
  std::uint64_t dataBytes_ = 0;
  std::uint64_t remaining_ = 0;     // of the data still to be read (a stream's: UINT64_MAX
                                    // while its length is unknown)
  std::uint64_t presentBytes_ = 0;  // a file's at the open; a stream's as it is read
  bool readError_ = false;
  int errorCode_ = 0;
  bool endedEarly_ = false;
  std::size_t dropped_ = 0;
  const volatile std::sig_atomic_t* interrupted_ = nullptr;
};

}  // namespace quillfen

#endif  // QUILLFEN_TOOLS_CAPTURE_WAV_READER_H_
