// Capture settings and the pieces of capture state that other subsystems see.
#ifndef QUILLFEN_CAPTURE_CAPTURE_STATE_H_
#define QUILLFEN_CAPTURE_CAPTURE_STATE_H_

#include <cstdint>

#include "platform/platform.h"

namespace quillfen {

// Values of AudioMode. Every value other than 0 and 1 means WAV at 44.1 kHz.
enum CaptureMode : LONG {
  kCaptureMpeg = 0,   // MPEG-1 Layer II stream at 44.1 kHz (".mpa")
  kCaptureWav48 = 1,  // WAV holding the 48 kHz input unchanged
  kCaptureWav44 = 2,  // WAV holding the input converted to 44.1 kHz
};

// Bit-rate index of MPEG captures until the host sets another (224 kbit/s).
constexpr LONG kDefaultBitrateIndex = 11;

// The output path used when command 1 passes none. The open rewrites its extension in place
// (common/output_path.h), which keeps the length, so the buffer needs room for this text only.
constexpr char kDefaultOutputPath[] = "c:\\temp\\default.mp2";
constexpr int kDefaultPathCapacity = sizeof kDefaultOutputPath;

}  // namespace quillfen

#endif  // QUILLFEN_CAPTURE_CAPTURE_STATE_H_
