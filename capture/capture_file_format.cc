/*
 * Builds the descriptions from which one sink writes either a Layer II stream or a WAV file,
 * combining fixed values with the bit rate or AudioMode; nothing is opened here.
 */
#include "capture/capture_file_format.h"

#include "encoder/bitrate_tables.h"

namespace quillfen {

CaptureFileFormat MpegCaptureFormat(std::int32_t bitrateIndex) {
  CaptureFileFormat format{};
  format.mode = kCaptureMpeg;
  format.extension = ".mpa";
  format.openFailedMessage = "Could not open output mp2 file \n";
  format.writeFailedMessage = "Could not write output mp2 file \n";
  format.fullMessage = nullptr;
  format.pieceBytes = 0;
  format.wavSampleRate = 0;
  format.maxDataBytes = UINT64_MAX;
  // The index is checked before the table read because OpenCaptureFile builds this format before
  // the encoder can refuse a bad one; 192 kbps gives 24000.
  format.bytesPerSecond =
      IsValidBitrateIndex(bitrateIndex)
          ? static_cast<std::uint32_t>(kLayer2BitrateKbps[bitrateIndex]) * 1000u / 8u
          : 0u;
  return format;
}

CaptureFileFormat WavCaptureFormat(LONG audioMode, std::uint32_t maxDataBytes) {
  const bool wav48 = audioMode == kCaptureWav48;
  CaptureFileFormat format{};
  // Stores the normalised mode: an audioMode of 7 reaches the status as kCaptureWav44.
  format.mode = wav48 ? kCaptureWav48 : kCaptureWav44;
  format.extension = ".wav";
  format.openFailedMessage = "Could not open output wav file \n";
  format.writeFailedMessage = "Could not write output wav file \n";
  format.fullMessage = "Output wav file is full, audio not written \n";
  format.pieceBytes = kWavPairBytes;
  format.wavSampleRate = wav48 ? 48000u : 44100u;
  format.maxDataBytes = maxDataBytes;
  // 192000 at 48 kHz, 176400 at 44.1 kHz.
  format.bytesPerSecond = format.wavSampleRate * kWavPairBytes;
  return format;
}

}  // namespace quillfen
