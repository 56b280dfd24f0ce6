// MpaEncoder: the MPEG-1 Layer II encoder of one filter: frames of 16-bit stereo samples in,
// Layer II frames out.
//
// The stream is Layer II, 44.1 kHz, stereo, no CRC, no emphasis, original/copy set, at the
// bit-rate index given to OpenEncoder. Each EncodeFrame makes exactly one frame and hands it,
// whole, to the MpaFrameOutput that OpenEncoder was given: a frame is wholeSlots bytes long,
// or one byte more when its padding bit is set, and the padding follows the fractional-slot
// account so that the long-run byte rate equals the bit rate exactly (at 224 kbit/s three
// frames in seven are 732 bytes, the others 731). The frames, back to back in the order they
// are handed on, are the stream; there is nothing before the first or after the last. The
// encoder knows no file and no path: storing the frames is the output's business.
//
// State: everything is set afresh by every OpenEncoder, the filterbank history and the
// psychoacoustic model's history included, so each stream is what a new encoder writes for the
// same frames: no audio of an earlier stream reaches a later one. Within a stream the
// histories carry from frame to frame; a second encoder in the same process has its own. The
// state, and the stages it holds the arrays of, are the encoder's own: behind the folder's
// internal boundary (encoder/internal/mpa_encoder_state.h), which no layer above can include.
// The encoder takes no lock: OpenEncoder and CloseEncoder run while no frame is being encoded
// (the capture control guarantees it).
#ifndef QUILLFEN_ENCODER_MPA_ENCODER_H_
#define QUILLFEN_ENCODER_MPA_ENCODER_H_

#include <cstddef>
#include <cstdint>
#include <memory>

#include "common/diagnostic_log.h"
#include "common/frame_geometry.h"
#include "common/named_buffer.h"

namespace quillfen {

// Messages of the encoder, written to the DiagnosticLog when one is attached.
constexpr char kBadBitrateMessage[] = "Invalid bit-rate index %d for output mp2 file \n";
constexpr char kNoBufferMessage[] = "Could not allocate encoder buffer %s \n";

// Receives every frame the encoder finishes, in stream order: `count` bytes at `bytes`, one
// whole Layer II frame, valid only during the call. Called on the thread that encodes.
class MpaFrameOutput {
 public:
  virtual void TakeFrameBytes(const std::uint8_t* bytes, std::size_t count) = 0;

 protected:
  ~MpaFrameOutput() = default;
};

struct MpaEncoderState;  // encoder/internal/mpa_encoder_state.h

class MpaEncoder {
 public:
  // `log` must outlive the encoder. `allocate` obtains the named working buffers (tests pass
  // one that fails).
  explicit MpaEncoder(DiagnosticLog& log, NamedBufferAllocator allocate = AllocateNamedBuffer);
  ~MpaEncoder();
  MpaEncoder(const MpaEncoder&) = delete;
  MpaEncoder& operator=(const MpaEncoder&) = delete;

  // Opens a stream at `bitrateIndex`, 1 to 14 (32 to 384 kbit/s), whose frames go to `output`
  // (which must stay valid until CloseEncoder).
  // Sets the header, loads the allocation table (table 2 for indexes 1 to 6, 0 for 7 to 9,
  // 1 for 10 to 14), obtains the working buffers, zeroes the per-frame arrays, derives the
  // geometry and clears the filterbank and model histories. Returns 0 when the stream is open,
  // -1 (with a message in the log, nothing obtained and nothing left open) when the index is
  // outside 1 to 14 or a buffer cannot be obtained. A stream still open is closed first.
  // Hands nothing to `output` and does not touch the capture's intake.
  int OpenEncoder(std::int32_t bitrateIndex, MpaFrameOutput& output);

  // Encodes one frame of 1152 samples per channel (channel 0 left, 1 right, 44.1 kHz), hands
  // the frame to the output and returns the stream's running bit count afterwards; the frame's
  // length in bits is the difference from the count before. Does nothing and returns 0 while
  // no stream is open.
  std::int32_t EncodeFrame(const std::int16_t (&frameSamples)[kChannels][kSamplesPerFrame]);

  // Ends the stream and releases every working buffer and the allocation table; the output is
  // not used again. Nothing happens while no stream is open.
  void CloseEncoder();

  bool isOpen() const;

  // The state, for the encoder's tests and diagnostics; null only when it could not be
  // obtained at construction (every open then fails).
  const MpaEncoderState* state() const { return state_.get(); }

 private:
  // Obtains one named buffer; logs and returns nullptr when it cannot be obtained.
  void* Obtain(std::size_t size, const char* name);
  void ReleaseWorkingBuffers();

  DiagnosticLog& log_;
  NamedBufferAllocator allocate_;
  std::unique_ptr<MpaEncoderState> state_;
};

}  // namespace quillfen

#endif  // QUILLFEN_ENCODER_MPA_ENCODER_H_
