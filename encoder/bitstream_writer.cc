#include "encoder/internal/bitstream_writer.h"

#include <algorithm>
#include <cstring>

namespace quillfen {

const std::uint32_t kBitMaskTable[9] = {0x0, 0x1, 0x3, 0x7, 0xF, 0x1F, 0x3F, 0x7F, 0xFF};

namespace {

// totalBits is a 32-bit count that a long capture outgrows (after 2^31 bits, about 93 minutes
// at 384 kbit/s); it wraps instead of overflowing, which keeps the difference across one frame
// exact.
void CountBits(BitstreamWriter& writer, std::int32_t count) {
  writer.totalBits = static_cast<std::int32_t>(static_cast<std::uint32_t>(writer.totalBits) +
                                               static_cast<std::uint32_t>(count));
}

// Hands `count` bytes, in stream order, to the output.
void HandOn(BitstreamWriter& writer, const std::uint8_t* bytes, std::size_t count) {
  if (writer.output != nullptr && count > 0) writer.output->TakeBytes(bytes, count);
}

// The current byte is complete: move to the next one, flushing when the buffer is full.
void NextByte(BitstreamWriter& writer) {
  writer.bitIndex = 8;
  if (--writer.byteIndex < 0) FlushBitBuffer(writer, kFlushKeepBytes);
  writer.data[writer.byteIndex] = 0;
}

}  // namespace

bool InitBitBuffer(BitstreamWriter& writer, std::int32_t size, NamedBufferAllocator allocate) {
  void* block = allocate(static_cast<std::size_t>(size), "buffer");
  if (block == nullptr) return false;
  writer.data = static_cast<std::uint8_t*>(block);
  writer.bufferSize = size;
  writer.byteIndex = size - 1;
  writer.bitIndex = 8;
  writer.totalBits = 0;
  return true;
}

void WriteBit(BitstreamWriter& writer, std::int32_t bit) {
  CountBits(writer, 1);
  writer.data[writer.byteIndex] |= static_cast<std::uint8_t>((bit & 1) << (writer.bitIndex - 1));
  if (--writer.bitIndex == 0) NextByte(writer);
}

void WriteBits(BitstreamWriter& writer, std::uint32_t value, std::int32_t count) {
  CountBits(writer, count);
  if (count <= 0) return;
  // The bits already in the current byte and the new ones, as one number: whole bytes are
  // taken from its top, and what is left becomes the new current byte, zeros below it. This
  // gives the bytes that filling each byte chunk by chunk gives.
  const auto newBits = static_cast<std::uint32_t>(count);
  const std::uint32_t used = 8 - static_cast<std::uint32_t>(writer.bitIndex);
  const std::uint64_t fresh = value & ((std::uint64_t{1} << newBits) - 1);
  const std::uint64_t bits =
      (std::uint64_t{writer.data[writer.byteIndex]} >> writer.bitIndex << newBits) | fresh;
  std::uint32_t pending = used + newBits;
  while (pending >= 8) {
    pending -= 8;
    writer.data[writer.byteIndex] = static_cast<std::uint8_t>(bits >> pending);
    NextByte(writer);
  }
  writer.data[writer.byteIndex] = static_cast<std::uint8_t>(bits << (8 - pending));
  writer.bitIndex = 8 - static_cast<std::int32_t>(pending);
}

void FlushBitBuffer(BitstreamWriter& writer, std::int32_t keep) {
  std::uint8_t* const data = writer.data;
  const std::int32_t size = writer.bufferSize;
  // The output takes the bytes from the highest index down; reversing them in place lets one
  // call hand them over in that order. They are not needed afterwards.
  std::reverse(data + keep, data + size);
  HandOn(writer, data + keep, static_cast<std::size_t>(size - keep));
  // The kept bytes keep their order: the one at keep - 1 becomes the top byte.
  std::memmove(data + size - keep, data, static_cast<std::size_t>(keep));
  writer.bitIndex = 8;
  writer.byteIndex = size - keep - 1;
}

void EndFrame(BitstreamWriter& writer) {
  std::uint8_t* const data = writer.data;
  const std::int32_t top = writer.bufferSize - 1;
  const std::int32_t complete = top - writer.byteIndex;
  if (complete > 0) {
    std::reverse(data + writer.byteIndex + 1, data + top + 1);
    HandOn(writer, data + writer.byteIndex + 1, static_cast<std::size_t>(complete));
    data[top] = data[writer.byteIndex];
    writer.byteIndex = top;
  }
}

void FinishBitstream(BitstreamWriter& writer) {
  if (writer.data == nullptr) return;
  // Every frame ends on a byte boundary, so the byte being filled is normally empty; it goes to
  // the output only when it holds bits.
  const std::int32_t keep = writer.bitIndex < 8 ? writer.byteIndex : writer.byteIndex + 1;
  FlushBitBuffer(writer, keep);
}

void ReleaseBitBuffer(BitstreamWriter& writer) {
  ReleaseNamedBuffer(writer.data);
  writer.bufferSize = 0;
}

}  // namespace quillfen
