// WavReader: finds the PCM data of a RIFF/WAVE file and reads it in whole sample frames.
//
// Chunks may come in any order (a "fmt " after the "data" chunk, "LIST", "fact" or others
// anywhere); each chunk of odd size is followed by one pad byte. The format is taken from
// WAVE_FORMAT_PCM (1) or from WAVE_FORMAT_EXTENSIBLE (0xFFFE) with the PCM subformat. A data
// chunk that claims more bytes than the file holds is read up to the end of the file, and one
// whose size is 0xFFFFFFFF (a writer that never came back to fill it in) runs to the end of the
// file; `truncated` then tells the caller. Only whole frames (nBlockAlign bytes) are returned.
// The file must be seekable.
#ifndef QUILLFEN_TOOLS_CAPTURE_WAV_READER_H_
#define QUILLFEN_TOOLS_CAPTURE_WAV_READER_H_

#include <cstdint>
#include <cstdio>
#include <string>

namespace quillfen {

struct WavFormat {
  std::uint16_t formatTag = 0;  // as stored: 1, 0xFFFE, 3 ...
  bool pcm = false;             // integer PCM: tag 1, or 0xFFFE with the PCM subformat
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

 private:
  std::FILE* file_ = nullptr;
  WavFormat format_;
  std::uint64_t dataBytes_ = 0;
  std::uint64_t remaining_ = 0;
  std::uint32_t declaredBytes_ = 0;
  bool truncated_ = false;
  bool readError_ = false;
};

}  // namespace quillfen

#endif  // QUILLFEN_TOOLS_CAPTURE_WAV_READER_H_
