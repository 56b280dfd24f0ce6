// BitstreamWriter: the bit buffer of the ".mpa" stream and its file.
//
// Bits are gathered most significant first in a 4096-byte buffer that fills from its highest
// index downward: the byte at the highest index is the oldest. When all 4096 bytes are
// complete, the 4092 oldest go to the file in stream order and the 4 newest move to the top of
// the buffer, where they wait for the next flush. The file thus receives every byte in the
// order in which it was filled.
//
// Frames reach the file whole. The encoder calls EndFrame after each frame (frames end on a byte
// boundary): the frame's bytes are handed to the file and flushed to the system at once, so a
// file cut off at any moment (the process killed) holds whole frames only. When a write fails
// (the disk full), nothing more is written, and the finish cuts the file back to the end of the
// last frame that reached it whole.
//
// Invariants between writes: 1 <= bitIndex <= 8 and 0 <= byteIndex < bufferSize; the bytes
// above byteIndex are complete; the byte at byteIndex holds the bits written into it so far
// and zeros below them.
#ifndef QUILLFEN_ENCODER_BITSTREAM_WRITER_H_
#define QUILLFEN_ENCODER_BITSTREAM_WRITER_H_

#include <cstdint>
#include <cstdio>
#include <string>

#include "common/named_buffer.h"

namespace quillfen {

constexpr std::int32_t kBitBufferSize = 4096;
// Bytes kept back at each flush from WriteBit/WriteBits.
constexpr std::int32_t kFlushKeepBytes = 4;

// Masks 2^n - 1 for n = 0 to 8.
extern const std::uint32_t kBitMaskTable[9];

struct BitstreamWriter {
  std::FILE* file = nullptr;     // the open stream, owned; none while closed
  std::uint8_t* data = nullptr;  // the "buffer" block of bufferSize bytes, owned
  std::int32_t bufferSize = 0;
  std::int32_t totalBits = 0;  // bits written since the open (wraps modulo 2^32)
  std::int32_t byteIndex = 0;  // the byte being filled; starts at bufferSize - 1
  std::int32_t bitIndex = 8;   // free bit positions left in that byte, 8 down to 1
  bool writeFailed = false;    // a write or the close of the file has failed since the open
  // The file's name, when the finish may cut it back after a failed write; empty: never cut.
  std::string path;
  std::uint64_t fileBytes = 0;   // bytes handed to the file without a failure
  std::uint64_t frameBytes = 0;  // of those, the bytes of whole frames (up to the last EndFrame)
};

// Obtains a zero-filled block of `size` bytes named "buffer" through `allocate`, stores it in
// `data` and the size in `bufferSize`, and puts the writer in its empty state (byteIndex
// size - 1, bitIndex 8, totalBits 0, no failure). Returns false, with nothing obtained, when
// the block cannot be obtained. Requires size >= 5 and no block held.
bool InitBitBuffer(BitstreamWriter& writer, std::int32_t size,
                   NamedBufferAllocator allocate = AllocateNamedBuffer);

// Appends the lowest bit of `bit`.
void WriteBit(BitstreamWriter& writer, std::int32_t bit);

// Appends the lowest `count` bits of `value`, most significant of them first. count is 0 to
// 32 (0 writes nothing); higher bits of `value` are ignored.
void WriteBits(BitstreamWriter& writer, std::uint32_t value, std::int32_t count);

// Writes the buffer to the file from index bufferSize - 1 down to `keep`, moves the `keep`
// lowest-index bytes to the top of the buffer (the byte at keep - 1 to bufferSize - 1) and
// continues filling at bufferSize - keep - 1 with 8 free bits. 0 <= keep <= bufferSize.
// A failed write sets writeFailed; the writer carries on.
void FlushBitBuffer(BitstreamWriter& writer, std::int32_t keep);

// The frame that the last bits completed ends here, on a byte boundary (bitIndex is 8): every
// complete byte still in the buffer goes to the file and the file is flushed, so that the file
// holds whole frames; the byte being filled moves to the top of the buffer. Once a write has
// failed nothing goes to the file any more.
void EndFrame(BitstreamWriter& writer);

// Bits written since the open.
inline std::int32_t BitsWritten(const BitstreamWriter& writer) { return writer.totalBits; }

// Ends the stream: writes every complete byte still in the buffer, and the byte being filled
// only when it holds bits (the stream then ends with its last whole frame), then closes the
// file (a failed close sets writeFailed). After a failure, when `path` is set, the file is cut
// back to frameBytes, so that it ends with the last frame that reached it whole. Nothing
// happens to the file when none is open. The buffer stays obtained; ReleaseBitBuffer gives it
// back.
void FinishBitstream(BitstreamWriter& writer);

// Releases the "buffer" block.
void ReleaseBitBuffer(BitstreamWriter& writer);

}  // namespace quillfen

#endif  // QUILLFEN_ENCODER_BITSTREAM_WRITER_H_
