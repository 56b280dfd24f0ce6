// Reading a fuzzer's input as a sequence of choices, and what every target needs around it: a
// scratch folder that the run's files stay in, and the checks of a finished capture file.
#ifndef QUILLFEN_TESTS_FUZZ_FUZZ_INPUT_H_
#define QUILLFEN_TESTS_FUZZ_FUZZ_INPUT_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace quillfen {

namespace fuzz {

// Takes values from the front of the input; once it is used up every value is 0.
class FuzzInput {
 public:
  FuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  bool empty() const { return at_ >= size_; }
  std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  std::uint16_t U16() { return static_cast<std::uint16_t>(Byte() | Byte() << 8); }
  std::uint32_t U32() { return U16() | static_cast<std::uint32_t>(U16()) << 16; }
  std::uint64_t U64() { return U32() | static_cast<std::uint64_t>(U32()) << 32; }
  // A value from 0 to `count` - 1.
  std::uint32_t Below(std::uint32_t count) { return count == 0 ? 0 : Byte() % count; }
  // Up to `count` bytes, as many as are left.
  std::string Bytes(std::size_t count);

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// The folder every file of the run goes into: made once per process under TMPDIR (or /tmp),
// made the working directory (the filter's default path is relative), emptied by
// ClearScratch, removed when the process ends.
const std::string& ScratchFolder();
void ClearScratch();

// Ends the process with `what` on standard error when `condition` is false: the fuzzer
// records the input as a crash.
void Require(bool condition, const char* what);

// The checks of a finished capture file: a WAV of 16-bit stereo PCM at `sampleRate` whose
// header's sizes match the file's size (and, at 44.1 kHz, whole frames of 1152 pairs); an
// MPEG stream of whole valid frames, possibly none.
void RequireValidWav(const std::string& path, std::uint32_t sampleRate);
void RequireValidMpa(const std::string& path);

}  // namespace fuzz

}  // namespace quillfen

#endif  // QUILLFEN_TESTS_FUZZ_FUZZ_INPUT_H_
