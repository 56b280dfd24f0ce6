// BitstreamWriter: the bit buffer of a Layer II stream, handing its bytes on in stream order.
//
// Bits are gathered most significant first in a 4096-byte buffer that fills from its highest
// index downward: the byte at the highest index is the oldest. When all 4096 bytes are
// complete, the 4092 oldest go to the writer's output in stream order and the 4 newest move to
// the top of the buffer, where they wait for the next flush. The output thus receives every
// byte in the order in which it was filled. The writer knows no file: where the bytes go is
// the output's business (the encoder gathers each frame's bytes and hands the frame on).
//
// Frames end on a byte boundary, and the encoder calls EndFrame after each: the frame's last
// bytes go to the output at once, so that the output has every frame whole when EndFrame
// returns.
//
// Invariants between writes: 1 <= bitIndex <= 8 and 0 <= byteIndex < bufferSize; the bytes
// above byteIndex are complete; the byte at byteIndex holds the bits written into it so far
// and zeros below them.
#ifndef QUILLFEN_ENCODER_INTERNAL_BITSTREAM_WRITER_H_
#define QUILLFEN_ENCODER_INTERNAL_BITSTREAM_WRITER_H_

#include <cstddef>
#include <cstdint>

#include "common/named_buffer.h"

namespace quillfen {

constexpr std::int32_t kBitBufferSize = 4096;
// Bytes kept back at each flush from WriteBit/WriteBits.
constexpr std::int32_t kFlushKeepBytes = 4;

// Masks 2^n - 1 for n = 0 to 8.
extern const std::uint32_t kBitMaskTable[9];

// Where a writer's complete bytes go, in stream order, `count` (1 or more) at a time.
class BitstreamOutput {
 public:
  virtual void TakeBytes(const std::uint8_t* bytes, std::size_t count) = 0;

 protected:
  ~BitstreamOutput() = default;
};

struct BitstreamWriter {
  BitstreamOutput* output = nullptr;  // where complete bytes go; none: they are dropped
  std::uint8_t* data = nullptr;       // the "buffer" block of bufferSize bytes, owned
  std::int32_t bufferSize = 0;
  std::int32_t totalBits = 0;  // bits written since the open (wraps modulo 2^32)
  std::int32_t byteIndex = 0;  // the byte being filled; starts at bufferSize - 1
  std::int32_t bitIndex = 8;   // free bit positions left in that byte, 8 down to 1
};

// Obtains a zero-filled block of `size` bytes named "buffer" through `allocate`, stores it in
// `data` and the size in `bufferSize`, and puts the writer in its empty state (byteIndex
// size - 1, bitIndex 8, totalBits 0). `output` is left as it is. Returns false, with nothing
// obtained, when the block cannot be obtained. Requires size >= 5 and no block held.
bool InitBitBuffer(BitstreamWriter& writer, std::int32_t size,
                   NamedBufferAllocator allocate = AllocateNamedBuffer);

// Appends the lowest bit of `bit`.
void WriteBit(BitstreamWriter& writer, std::int32_t bit);

// Appends the lowest `count` bits of `value`, most significant of them first. count is 0 to
// 32 (0 writes nothing); higher bits of `value` are ignored.
void WriteBits(BitstreamWriter& writer, std::uint32_t value, std::int32_t count);

// Hands the buffer to the output from index bufferSize - 1 down to `keep`, moves the `keep`
// lowest-index bytes to the top of the buffer (the byte at keep - 1 to bufferSize - 1) and
// continues filling at bufferSize - keep - 1 with 8 free bits. 0 <= keep <= bufferSize.
void FlushBitBuffer(BitstreamWriter& writer, std::int32_t keep);

// The frame that the last bits completed ends here, on a byte boundary (bitIndex is 8): every
// complete byte still in the buffer goes to the output, and the byte being filled moves to the
// top of the buffer.
void EndFrame(BitstreamWriter& writer);

// Bits written since the open.
inline std::int32_t BitsWritten(const BitstreamWriter& writer) { return writer.totalBits; }

// Ends the stream: hands the output every complete byte still in the buffer, and the byte
// being filled only when it holds bits (a stream of whole frames thus ends with its last
// frame). The buffer stays obtained; ReleaseBitBuffer gives it back.
void FinishBitstream(BitstreamWriter& writer);

// Releases the "buffer" block.
void ReleaseBitBuffer(BitstreamWriter& writer);

}  // namespace quillfen

#endif  // QUILLFEN_ENCODER_INTERNAL_BITSTREAM_WRITER_H_
