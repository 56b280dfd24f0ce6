// The bit buffer: bit order, the descending-index buffer, its flush with the 4-byte carry,
// the end of a frame, the bit count and the end of the stream.
#include "encoder/internal/bitstream_writer.h"

#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

#include "tests/encoder/encoder_test_support.h"

namespace quillfen {

namespace {

using encoder_test::BitReader;
using encoder_test::WrittenBytes;

// A writer whose output gathers its bytes.
struct GatheringWriter {
  GatheringWriter() {
    EXPECT_TRUE(InitBitBuffer(writer, kBitBufferSize));
    writer.output = &output;
  }
  ~GatheringWriter() { ReleaseBitBuffer(writer); }
  // Ends the stream and returns every byte handed on.
  std::string Finish() {
    FinishBitstream(writer);
    return output.stream;
  }
  WrittenBytes output;
  BitstreamWriter writer;
};

TEST(BitstreamWriterTest, SyncWordBitsMakeFfFd) {
  BitstreamWriter writer;
  ASSERT_TRUE(InitBitBuffer(writer, kBitBufferSize));
  WriteBits(writer, 4095, 12);
  WriteBit(writer, 1);
  WriteBits(writer, 2, 2);
  WriteBit(writer, 1);
  EXPECT_EQ(writer.data[4095], 0xFF);
  EXPECT_EQ(writer.data[4094], 0xFD);
  EXPECT_EQ(writer.byteIndex, 4093);
  EXPECT_EQ(writer.bitIndex, 8);
  EXPECT_EQ(BitsWritten(writer), 16);
  WriteBit(writer, 1);
  EXPECT_EQ(writer.data[4093], 0x80);
  ReleaseBitBuffer(writer);
}

TEST(BitstreamWriterTest, WideValueIsSplitAtTheByteBoundary) {
  GatheringWriter w;
  WriteBits(w.writer, 0x5, 3);      // 101
  WriteBits(w.writer, 0x3FF, 10);   // 11111 | 11111
  WriteBits(w.writer, 0xFFFF0, 3);  // only the low three bits (000) count
  EXPECT_EQ(BitsWritten(w.writer), 16);
  EXPECT_EQ(w.Finish(), std::string("\xBF\xF8", 2));
}

TEST(BitstreamWriterTest, FullBufferGoesOutAndKeepsFourBytes) {
  GatheringWriter w;
  for (int i = 0; i < 4096; ++i) WriteBits(w.writer, static_cast<std::uint32_t>(i), 8);
  const std::string flushed = w.output.stream;
  ASSERT_EQ(flushed.size(), 4092u);
  EXPECT_EQ(w.output.calls, 1);
  for (std::size_t i = 0; i < 4092; ++i) {
    ASSERT_EQ(static_cast<std::uint8_t>(flushed[i]), i & 0xFF) << i;
  }
  EXPECT_EQ(w.writer.byteIndex, 4091);
  EXPECT_EQ(w.writer.bitIndex, 8);
  // The kept bytes sit at the top, the oldest at 4095.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(w.writer.data[4095 - i], (4092 + i) & 0xFF);

  WriteBits(w.writer, 0xAB, 8);
  EXPECT_EQ(BitsWritten(w.writer), 4097 * 8);
  const std::string all = w.Finish();
  ASSERT_EQ(all.size(), 4097u);
  for (std::size_t i = 4092; i < 4096; ++i) EXPECT_EQ(static_cast<std::uint8_t>(all[i]), i & 0xFF);
  EXPECT_EQ(static_cast<std::uint8_t>(all[4096]), 0xAB);
}

TEST(BitstreamWriterTest, ManyFieldsReadBackAcrossSeveralFlushes) {
  GatheringWriter w;
  std::mt19937 random(4);
  std::vector<std::pair<std::uint32_t, int>> fields;
  std::int64_t bits = 0;
  while (bits < 5 * 8 * kBitBufferSize) {
    const int count = static_cast<int>(random() % 33);
    const auto value = static_cast<std::uint32_t>(random());
    if (count == 1 && (value & 0x100)) {
      WriteBit(w.writer, static_cast<std::int32_t>(value));
    } else {
      WriteBits(w.writer, value, count);
    }
    fields.emplace_back(count == 0 ? 0 : count == 32 ? value : value & ((1u << count) - 1), count);
    bits += count;
    ASSERT_EQ(BitsWritten(w.writer), bits);
  }
  const int pad = static_cast<int>((8 - bits % 8) % 8);
  const std::string all = w.Finish();
  ASSERT_EQ(static_cast<std::int64_t>(all.size()), (bits + pad) / 8);
  BitReader reader(all);
  for (std::size_t n = 0; n < fields.size(); ++n) {
    ASSERT_EQ(reader.Read(fields[n].second), fields[n].first) << "field " << n;
  }
  EXPECT_EQ(reader.Read(pad), 0u);
}

TEST(BitstreamWriterTest, StreamEndsWithItsLastWholeByte) {
  GatheringWriter w;
  WriteBits(w.writer, 0xFFFD, 16);
  EXPECT_EQ(w.Finish(), std::string("\xFF\xFD", 2));
}

TEST(BitstreamWriterTest, StreamWithNoBitsIsEmpty) {
  GatheringWriter w;
  EXPECT_EQ(w.Finish(), "");
  EXPECT_EQ(w.output.calls, 0);
}

TEST(BitstreamWriterTest, PartialLastByteIsKept) {
  GatheringWriter w;
  WriteBits(w.writer, 0x3, 2);
  EXPECT_EQ(w.Finish(), std::string("\xC0", 1));
}

// Each frame reaches the output whole at its EndFrame, in one piece, and the next one starts
// at the top of the buffer again: frames of 731 bytes never meet a flush.
TEST(BitstreamWriterTest, EndFrameHandsOnTheWholeFrame) {
  GatheringWriter w;
  std::size_t before = 0;
  for (int frame = 0; frame < 12; ++frame) {
    const int calls = w.output.calls;
    for (int i = 0; i < 731; ++i) WriteBits(w.writer, static_cast<std::uint32_t>(frame + i), 8);
    EndFrame(w.writer);
    ASSERT_EQ(w.output.stream.size(), before + 731) << frame;
    EXPECT_EQ(w.output.calls, calls + 1) << frame;
    EXPECT_EQ(w.writer.byteIndex, kBitBufferSize - 1);
    for (std::size_t i = 0; i < 731; ++i) {
      ASSERT_EQ(static_cast<std::uint8_t>(w.output.stream[before + i]),
                (static_cast<std::size_t>(frame) + i) & 0xFF);
    }
    before += 731;
  }
  EXPECT_EQ(w.Finish().size(), before);
}

void* NoMemory(std::size_t, const char*) { return nullptr; }

TEST(BitstreamWriterTest, MissingBufferIsReported) {
  BitstreamWriter writer;
  EXPECT_FALSE(InitBitBuffer(writer, kBitBufferSize, NoMemory));
  EXPECT_EQ(writer.data, nullptr);
}

}  // namespace

}  // namespace quillfen
