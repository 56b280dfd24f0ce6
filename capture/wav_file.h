// The WAV capture file: RIFF/WAVE, 16-bit stereo PCM at 48000 or 44100 Hz.
//
// Layout (all values little-endian): "RIFF", RIFF size, "WAVE", "fmt ", 16, format tag 1,
// 2 channels, sample rate, byte rate, block align 4, 16 bits, "data", data size, then the
// samples as interleaved left/right pairs. No other chunk. At the open the two size fields hold
// the placeholders 0x00FFFFFF and 0x00FFFFF7; the finish writes data + 36 and data.
#ifndef QUILLFEN_CAPTURE_WAV_FILE_H_
#define QUILLFEN_CAPTURE_WAV_FILE_H_

#include <cstdint>
#include <cstdio>

#include "common/diagnostic_log.h"

constexpr int kWavHeaderBytes = 44;
// The most sample bytes the 32-bit RIFF size field can describe (data + 36 must fit).
constexpr std::uint32_t kWavMaxDataBytes = 0xFFFFFFFFu - 36u;

class WavCaptureFile {
 public:
  explicit WavCaptureFile(DiagnosticLog& log) : log_(log) {}
  ~WavCaptureFile();  // finishes a file that is still open
  WavCaptureFile(const WavCaptureFile&) = delete;
  WavCaptureFile& operator=(const WavCaptureFile&) = delete;

  // Creates the file and writes the header. `path` is the caller's writable zero-terminated
  // buffer: when it is longer than four characters and its fourth character from the end is
  // '.', its last four characters are replaced with ".wav" in place first. `sampleRate` is
  // 48000 or 44100. Returns 0, or -1 (with "Could not open output wav file \n" logged) when
  // the file cannot be created.
  int OpenWavCapture(char* path, std::uint32_t sampleRate);

  // Appends `count` sample bytes. The count of written bytes only grows by what the file took;
  // the first failed write of a capture is logged, and appending stops (logged once) where the
  // size fields could no longer describe the data.
  void Append(const void* bytes, std::uint32_t count);

  // Writes the real sizes into the header and closes the file. Nothing when none is open.
  void FinishWavCapture();

  bool isOpen() const { return file_ != nullptr; }
  // Sample bytes written since the open; keeps its value after the finish.
  std::uint32_t wavDataBytes() const { return wavDataBytes_; }

 private:
  DiagnosticLog& log_;
  std::FILE* file_ = nullptr;
  std::uint32_t wavDataBytes_ = 0;
  bool writeFailureLogged_ = false;
  bool sizeLimitLogged_ = false;
};

#endif  // QUILLFEN_CAPTURE_WAV_FILE_H_
