// The WAV capture file: RIFF/WAVE, 16-bit stereo PCM at 48000 or 44100 Hz.
//
// Layout (all values little-endian): "RIFF", RIFF size, "WAVE", "fmt ", 16, format tag 1,
// 2 channels, sample rate, byte rate, block align 4, 16 bits, "data", data size, then the
// samples as interleaved left/right pairs. No other chunk. At the open the two size fields hold
// the placeholders 0x00FFFFFF and 0x00FFFFF7; the finish writes data + 36 and data.
//
// A capture may be cut off (the host killed, the machine down) before its finish. So that the
// file is still a valid WAV then, the samples reach the file as they are appended, and the
// header's sizes are made true on disk after the first append and again whenever another
// second of audio has been appended: a file cut off at any moment has a header that describes
// all of its samples up to its last second (the bytes after that are whole pairs past the data
// chunk's declared end). The finish writes the same sizes as before, so a finished file is the
// same whether or not these updates happened.
#ifndef QUILLFEN_CAPTURE_WAV_FILE_H_
#define QUILLFEN_CAPTURE_WAV_FILE_H_

#include <cstdint>
#include <cstdio>

#include "common/diagnostic_log.h"
#include "common/owned_file.h"

namespace quillfen {

constexpr int kWavHeaderBytes = 44;
// The most sample bytes the 32-bit RIFF size field can describe (data + 36 must fit).
constexpr std::uint32_t kWavMaxDataBytes = 0xFFFFFFFFu - 36u;

class WavCaptureFile {
 public:
  // `maxDataBytes` is where appending stops; only tests lower it.
  explicit WavCaptureFile(DiagnosticLog& log, std::uint32_t maxDataBytes = kWavMaxDataBytes)
      : log_(log), maxDataBytes_(maxDataBytes) {}
  ~WavCaptureFile();  // finishes a file that is still open
  WavCaptureFile(const WavCaptureFile&) = delete;
  WavCaptureFile& operator=(const WavCaptureFile&) = delete;

  // Creates the file and writes the header. `path` is the caller's writable zero-terminated
  // buffer, whose extension becomes ".wav" in place first (RewriteExtension,
  // common/output_path.h). `sampleRate` is 48000 or 44100. Returns 0, or -1 (with "Could not open
  // output wav file \n" logged) when the file cannot be created or its header cannot be written.
  int OpenWavCapture(char* path, std::uint32_t sampleRate);

  // Appends `count` sample bytes (whole pairs). wavDataBytes grows by the whole pairs that
  // reached the file: after a short write the file position returns to the end of the last
  // whole pair, so later appends stay aligned. The first failed write of a capture is logged.
  // An append that would take the data past what the 32-bit size fields can describe is not
  // written, and neither is anything after it (logged once): the file stays a valid WAV.
  // After the first append, and after each further second of audio (the open's sample rate),
  // the header's two sizes are rewritten to what the file holds.
  void Append(const void* bytes, std::uint32_t count);

  // Writes the real sizes into the header and closes the file. Nothing when none is open.
  void FinishWavCapture();

  bool isOpen() const { return file_ != nullptr; }
  // Sample bytes written since the open; keeps its value after the finish.
  std::uint32_t wavDataBytes() const { return wavDataBytes_; }
  // Since the open: a write, the header patch or the close has failed (the file is then
  // incomplete), or appending stopped at the size limit. Both keep their value after the
  // finish, so a host can tell the user.
  bool writeFailed() const { return writeFailed_; }
  bool sizeLimitReached() const { return sizeLimitReached_; }

 private:
  // Writes wavDataBytes into the header's two sizes and returns the file position to the end
  // of the data. False when a seek or a write fails.
  bool WriteSizes();
  void NoteWriteFailure();

  DiagnosticLog& log_;
  OwnedFile file_;
  const std::uint32_t maxDataBytes_;
  std::uint32_t wavDataBytes_ = 0;
  std::uint32_t bytesPerSecond_ = 0;   // of the open file's rate
  std::uint32_t headerDataBytes_ = 0;  // the data size the header on disk holds
  bool headerTrue_ = false;            // false while the header holds the placeholders
  bool writeFailureLogged_ = false;
  bool writeFailed_ = false;
  bool sizeLimitReached_ = false;
};

}  // namespace quillfen

#endif  // QUILLFEN_CAPTURE_WAV_FILE_H_
