// CaptureFileFormat: what the capture's sink (capture/capture_file.h) needs to know of the kind
// of file it writes; everything else of the writing is the same for both kinds.
#ifndef QUILLFEN_CAPTURE_CAPTURE_FILE_FORMAT_H_
#define QUILLFEN_CAPTURE_CAPTURE_FILE_FORMAT_H_

#include <cstdint>

#include "capture/capture_state.h"
#include "capture/wav_header.h"
#include "platform/platform.h"

namespace quillfen {

struct CaptureFileFormat {
  // The kind, as the capture's status reports it: kCaptureMpeg, kCaptureWav48 or kCaptureWav44.
  CaptureMode mode;
  // Four characters that replace a three-letter extension of the path: ".mpa" or ".wav".
  const char* extension;
  // Messages, logged once per capture at most: the file cannot be created; a write failed; the
  // size limit stopped the appending (nullptr: the kind has no limit).
  const char* openFailedMessage;
  const char* writeFailedMessage;
  const char* fullMessage;
  // A unit cut short (by a failed write or at the size limit) keeps the whole pieces of this
  // many bytes it holds: kWavPairBytes for WAV, whose units are runs of sample pairs; 0 where a
  // unit is whole or nothing (a Layer II frame).
  std::uint32_t pieceBytes;
  // WAV: the sample rate its header gives (48000 or 44100). 0: the file has no header.
  std::uint32_t wavSampleRate;
  // The most unit bytes the file can hold.
  std::uint64_t maxDataBytes;
  // The rate at which a capture's units arrive, in bytes per second of audio: the bit rate's
  // for a Layer II stream (its frames' long-run average), four per sample pair for WAV. What a
  // span of audio takes in the write-behind queue (capture/write_behind_file.h).
  std::uint32_t bytesPerSecond;
};

// The Layer II stream at `bitrateIndex` (1 to 14; any other gives a bytesPerSecond of 0):
// ".mpa", whole frames back to back from the first byte, no limit.
CaptureFileFormat MpegCaptureFormat(std::int32_t bitrateIndex = kDefaultBitrateIndex);

// The WAV file of `audioMode` (1: 48 kHz; any other value but 0: 44.1 kHz): ".wav", the header
// of capture/wav_header.h, sample pairs, at most `maxDataBytes` of them (kWavMaxDataBytes,
// what the header's sizes can describe; only tests lower it).
CaptureFileFormat WavCaptureFormat(LONG audioMode, std::uint32_t maxDataBytes = kWavMaxDataBytes);

}  // namespace quillfen

#endif  // QUILLFEN_CAPTURE_CAPTURE_FILE_FORMAT_H_
