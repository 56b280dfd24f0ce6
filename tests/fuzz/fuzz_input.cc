/*
 * Cuts a fuzzer's input into strings, keeps the run's files in one scratch folder and turns a bad
 * capture file into an abort. The first ScratchFolder() call makes the folder and changes the
 * working directory to it, so it has to come before anything is written to a relative path. The
 * two file checks read a whole file, parse it and pass their findings to Require, which ends the
 * process at the first that fails.
 */
#include "tests/fuzz/fuzz_input.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "tests/support/mpa_stream.h"
#include "tests/support/test_files.h"
#include "tests/support/wav_bytes.h"

namespace quillfen {

namespace fuzz {

std::string FuzzInput::Bytes(std::size_t count) {
  // Compares with what is left instead of adding to at_, so a huge count cannot overflow: with
  // size_ 10 and at_ 7, a count of 5 gives 3 bytes.
  const std::size_t n = count < size_ - at_ ? count : size_ - at_;
  std::string bytes(reinterpret_cast<const char*>(data_ + at_), at_ < size_ ? n : 0);
  at_ += bytes.size();
  return bytes;
}

namespace {

void RemoveScratch() {
  std::error_code ignored;
  std::filesystem::current_path("/", ignored);
  std::filesystem::remove_all(ScratchFolder(), ignored);
}

std::string MakeScratch() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern =
      std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/quillfen-fuzz-XXXXXX";
  // mkdtemp writes the final name over the X's, so it needs a writable, terminated copy.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (::mkdtemp(name.data()) == nullptr || ::chdir(name.data()) != 0) {
    std::fprintf(stderr, "no scratch folder for the fuzzer\n");
    std::abort();
  }
  return name.data();
}

}  // namespace

const std::string& ScratchFolder() {
  // Never destroyed: the exit handler that removes the folder runs after static destructors.
  static const std::string* folder = [] {
    auto* made = new std::string(MakeScratch());
    std::atexit(RemoveScratch);
    return made;
  }();
  return *folder;
}

void ClearScratch() {
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(ScratchFolder(), ignored)) {
    std::filesystem::remove_all(entry.path(), ignored);
  }
}

void Require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

void RequireValidWav(const std::string& path, std::uint32_t sampleRate) {
  const qf_test::WavCaptureView view = qf_test::ReadWavCapture(qf_test::ReadFile(path));
  if (!view.problem.empty()) std::fprintf(stderr, "%s: %s\n", path.c_str(), view.problem.c_str());
  Require(view.problem.empty(), "a WAV capture has a whole, consistent header");
  Require(view.sampleRate == sampleRate, "a WAV capture's rate is its mode's");
  Require(view.declaredBytes == view.sampleBytes, "the data size matches the file");
  // 1152 pairs of two 16-bit samples are 4608 bytes; an empty capture passes too.
  if (sampleRate == 44100) Require(view.sampleBytes % 4608 == 0, "the data is whole frames");
}

void RequireValidMpa(const std::string& path) {
  const qf_test::MpaStream stream = qf_test::ParseMpaStream(qf_test::ReadFile(path));
  if (!stream.problem.empty())
    std::fprintf(stderr, "%s: %s\n", path.c_str(), stream.problem.c_str());
  Require(stream.problem.empty(), "an MPEG capture is whole valid frames");
}

}  // namespace fuzz

}  // namespace quillfen
