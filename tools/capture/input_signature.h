// InputSignature: what the first bytes of an input say it is, so that the host reads WAV and
// its 64-bit form as WAV, refuses the other audio containers by name (a FLAC or MP3 stream is
// no raw PCM, and captured as such it is loud noise), and takes anything else on a stream as
// raw pairs.
#ifndef QUILLFEN_TOOLS_CAPTURE_INPUT_SIGNATURE_H_
#define QUILLFEN_TOOLS_CAPTURE_INPUT_SIGNATURE_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace quillfen {

// The bytes every signature is told by, but an MPEG audio frame's or an ADTS frame's, which
// SignatureBytesNeeded asks more for (up to kMostSignatureBytes).
inline constexpr std::size_t kSignatureBytes = 12;
inline constexpr std::size_t kMostSignatureBytes = 8192;

// How many bytes of the input, counted from its start, IdentifyInput needs to tell what the
// `count` bytes at `head` begin: kSignatureBytes, or more when they begin like a frame of
// MPEG audio (whose next frame must be found, since raw PCM may begin with a frame's sync).
std::size_t SignatureBytesNeeded(const std::uint8_t* head, std::size_t count);

struct InputSignature {
  enum class Kind {
    kUnknown,  // no known signature: raw PCM on a stream, an unreadable file otherwise
    kWav,      // RIFF/WAVE, or RF64/BW64 (WAV with 64-bit sizes)
    kOther,    // a container or format the host does not read; `name` says which
  };
  Kind kind = Kind::kUnknown;
  std::string name;  // with kOther: "a FLAC stream", "an AIFF file", ...
};

// What the `count` bytes at `head` (the input's first; fewer than asked for at a short input)
// are the start of.
InputSignature IdentifyInput(const std::uint8_t* head, std::size_t count);

}  // namespace quillfen

#endif  // QUILLFEN_TOOLS_CAPTURE_INPUT_SIGNATURE_H_
