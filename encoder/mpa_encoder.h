// MpaEncoder: the MPEG-1 Layer II encoder of one filter, from the open of a ".mpa" stream
// through its frames to its close.
//
// The stream is Layer II, 44.1 kHz, stereo, no CRC, no emphasis, original/copy set, at the
// bit-rate index given to OpenEncoder. The file holds whole frames back to back from its first
// byte, nothing else: a frame is wholeSlots bytes long, or one byte more when its padding bit
// is set, and the padding follows the fractional-slot account so that the long-run byte rate
// equals the bit rate exactly (at 224 kbit/s three frames in seven are 732 bytes, the others
// 731). A capture of N frames leaves exactly their total length; one without a frame leaves an
// empty file.
//
// State: everything is set afresh by every OpenEncoder, the filterbank history and the
// psychoacoustic model's history included, so each stream is what a new encoder writes for the
// same frames: no audio of an earlier capture reaches a later one. Within a stream the
// histories carry from frame to frame; a second encoder in the same process has its own. The
// encoder takes no lock: OpenEncoder and CloseEncoder run while no frame is being encoded (the
// capture control guarantees it).
#ifndef QUILLFEN_ENCODER_MPA_ENCODER_H_
#define QUILLFEN_ENCODER_MPA_ENCODER_H_

#include <cstdint>

#include "common/diagnostic_log.h"
#include "common/named_buffer.h"
#include "encoder/bit_allocation.h"
#include "encoder/bitstream_writer.h"
#include "encoder/frame_config.h"
#include "encoder/quantizer.h"
#include "encoder/scale_factors.h"
#include "encoder/subband_filter.h"
#include "psycho/psycho_analysis.h"
#include "psycho/psycho_model_state.h"

namespace quillfen {

// Messages of the encoder, written to the DiagnosticLog when one is attached.
constexpr char kOpenFailedMessage[] = "Could not open output mp2 file \n";
constexpr char kBadBitrateMessage[] = "Invalid bit-rate index %d for output mp2 file \n";
constexpr char kNoBufferMessage[] = "Could not allocate encoder buffer %s \n";
constexpr char kWriteFailedMessage[] = "Could not write output mp2 file \n";

using WindowedValues = double[kChannels][kAnalysisWindowLength];

struct MpaEncoderState {
  FrameHeaderInfo header;
  FrameConfig config;  // config.header points at header
  BitstreamWriter writer;

  // Working buffers, obtained by OpenEncoder and released by CloseEncoder (or with the state).
  NamedBufferPtr<SubbandSamples> sbSample;       // "sb_sample", 18432 bytes
  NamedBufferPtr<WindowedValues> winQue;         // "Win_que", 8192 bytes
  NamedBufferPtr<SampleCodeArray> subband;       // "subband", 9216 bytes
  NamedBufferPtr<const std::int16_t*[]> winBuf;  // "win_buf": each channel's read position

  // Per-frame arrays, zeroed by OpenEncoder.
  AllocationArray allocation = {};
  ScaleSelectArray scaleSelect = {};
  ScaleIndexArray scaleIndex = {};
  MaskRatioArray maskRatio = {};
  std::int16_t psySamples[kChannels][kPsyHistoryLen] = {};
  double psyRatios[kSubbands] = {};  // the model's output block for one channel

  // Frame geometry.
  std::int32_t bitsPerSlot = 0;
  std::int32_t samplesPerFrame = 0;
  std::int32_t wholeSlots = 0;
  double slotFraction = 0.0;
  double slotLag = 0.0;        // running account of fractional slots
  std::int32_t extraSlot = 0;  // 1 when the current frame carries the padding slot
  std::int32_t availableBits = 0;

  // Histories of this encoder's stream, cleared by OpenEncoder.
  AnalysisFifo analysis;
  PsychoModelState psycho;

  bool writeFailureLogged = false;  // one message per capture
  // Frames of this capture whose quantizer met a sample beyond its scale factor (it printed
  // "Not scaled properly ..." for each); 0 unless something upstream of the quantizer is wrong.
  std::int32_t notScaledFrames = 0;
};

class MpaEncoder {
 public:
  // `log` must outlive the encoder. `allocate` obtains the named working buffers (tests pass
  // one that fails).
  explicit MpaEncoder(DiagnosticLog& log, NamedBufferAllocator allocate = AllocateNamedBuffer);
  ~MpaEncoder();  // closes a stream still open
  MpaEncoder(const MpaEncoder&) = delete;
  MpaEncoder& operator=(const MpaEncoder&) = delete;

  // Opens a stream at `path`, a writable zero-terminated buffer of the caller whose extension
  // becomes ".mpa" in place first (RewriteExtension, common/output_path.h), so afterwards it
  // names the file written. `bitrateIndex` is 1 to 14 (32 to 384 kbit/s).
  // Sets the header, loads the allocation table (table 2 for indexes 1 to 6, 0 for 7 to 9,
  // 1 for 10 to 14), obtains the working buffers, zeroes the per-frame arrays, derives the
  // geometry, creates (or truncates) the file and clears the filterbank and model histories.
  // Returns 0 when the stream is open, -1 (with a message in the log, nothing obtained and nothing
  // left open) when the index is outside 1 to 14 (the path is then left unchanged and no file is
  // created), when a buffer cannot be obtained (no file is created) or when the file cannot be
  // opened. A stream still open is closed first. Does not touch the capture's intake.
  int OpenEncoder(char* path, std::int32_t bitrateIndex);

  // Encodes one frame of 1152 samples per channel (channel 0 left, 1 right, 44.1 kHz) and
  // returns the stream's running bit count afterwards; the frame's length in bits is the
  // difference from the count before. A failed write is logged once per capture and the
  // stream goes on. Does nothing and returns 0 while no stream is open.
  std::int32_t EncodeFrame(const std::int16_t (&frameSamples)[kChannels][kSamplesPerFrame]);

  // Writes what the buffer still holds, closes the file and releases every working buffer
  // and the allocation table. Nothing happens while no stream is open.
  void CloseEncoder();

  bool isOpen() const { return state_.writer.file != nullptr; }

  // The state, for tests and diagnostics.
  const MpaEncoderState& state() const { return state_; }

 private:
  // Obtains one named buffer; logs and returns nullptr when it cannot be obtained.
  void* Obtain(std::size_t size, const char* name);
  void ReleaseWorkingBuffers();
  void NoteWriteFailure();

  DiagnosticLog& log_;
  NamedBufferAllocator allocate_;
  MpaEncoderState state_;
};

}  // namespace quillfen

#endif  // QUILLFEN_ENCODER_MPA_ENCODER_H_
