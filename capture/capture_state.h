// Capture settings and the pieces of capture state that other subsystems see.
#ifndef QUILLFEN_CAPTURE_CAPTURE_STATE_H_
#define QUILLFEN_CAPTURE_CAPTURE_STATE_H_

#include <atomic>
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
// (".mpa" or ".wav"), so the buffer holds room for that text only.
constexpr char kDefaultOutputPath[] = "c:\\temp\\default.mp2";
constexpr int kDefaultPathCapacity = sizeof kDefaultOutputPath;

// The block through which the host passes its video time to the clock. Its layout is shared
// with the host: two signed 64-bit values in 100-ns units, in this order. Each is read and
// written as one indivisible 64-bit value.
struct VideoClockBlock {
  std::atomic<std::int64_t> videoTime{0};      // written by the host at any moment
  std::atomic<std::int64_t> lastVideoTime{0};  // the videoTime the clock consumed last
};
static_assert(sizeof(VideoClockBlock) == 16, "the host writes into this block by offset");
static_assert(std::atomic<std::int64_t>::is_always_lock_free, "64-bit reads must not tear");

// The clock fields that a capture start touches: under the clock lock the start raises the
// capture flag, clears the VideoClockBlock and moves the clock's private time back 10 s.
struct CaptureClockLink {
  CRITICAL_SECTION* clockLock = nullptr;
  REFERENCE_TIME* privateTime = nullptr;
};

// How far a capture start moves the clock's private time back: 10 s in 100-ns units.
constexpr REFERENCE_TIME kCaptureStartClockShift = 100000000;

}  // namespace quillfen

#endif  // QUILLFEN_CAPTURE_CAPTURE_STATE_H_
