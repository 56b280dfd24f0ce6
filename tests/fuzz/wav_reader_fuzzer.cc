// Any bytes as the host's WAV input: the reader either refuses the file with a message or
// yields whole sample frames, never more than the file holds and never more than the header
// declares when it declares a length; what it says of the end adds up.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/capture/wav_reader.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // fmemopen refuses a zero-length buffer: give it one byte of room and no content.
  std::vector<std::uint8_t> copy(data, data + size);
  copy.push_back(0);
  std::FILE* file = fmemopen(copy.data(), size == 0 ? 1 : size, "rb");
  if (file == nullptr) return 0;
  if (size == 0) std::fgetc(file);  // at the end already

  quillfen::WavReader reader;
  std::string error;
  if (!reader.Open(file, error)) {
    Require(!error.empty());
    std::fclose(file);
    return 0;
  }
  const quillfen::WavFormat& format = reader.format();
  Require(format.blockAlign > 0);
  Require(reader.dataBytes() <= size);
  Require(reader.dataBytes() % format.blockAlign == 0);

  std::uint64_t total = 0;
  std::uint8_t buffer[4096];
  for (;;) {
    const std::size_t n = reader.Read(buffer, sizeof buffer);
    if (n == 0) break;
    Require(n % format.blockAlign == 0);
    Require(n <= sizeof buffer);
    total += n;
    Require(total <= size);
  }
  // A frame wider than the buffer is never read (the host refuses such a format anyway).
  if (format.blockAlign <= sizeof buffer) {
    Require(total == reader.dataBytes());
    Require(reader.presentBytes() == total + reader.droppedBytes());
  }
  Require(total <= reader.dataBytes());
  Require(!reader.lengthKnown() || reader.presentBytes() <= reader.declaredBytes());
  Require(reader.droppedBytes() < format.blockAlign);
  Require(reader.endedEarly() ==
          (reader.lengthKnown() && reader.presentBytes() < reader.declaredBytes()));
  std::fclose(file);
  return 0;
}
