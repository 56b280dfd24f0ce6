/*
 * Saves and loads three vectors of doubles as raw binary behind an identifying magic. Writer and
 * reader chain the same steps in the same order with short-circuiting, so the first failure skips
 * the remaining sections, and the file is still closed before the result is reported.
 */
#include "bench/encoder/stages/argument_file.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace quillfen {

namespace {

constexpr char kMagic[8] = {'Q', 'F', 'M', 'A', 'T', 'H', '1', '\n'};

bool WriteSection(std::FILE* f, const std::vector<double>& v) {
  const std::uint64_t count = v.size();
  return std::fwrite(&count, sizeof count, 1, f) == 1 &&
         (count == 0 || std::fwrite(v.data(), sizeof(double), v.size(), f) == v.size());
}

// On a short read v already has its new size, so its contents mean nothing after false.
bool ReadSection(std::FILE* f, std::vector<double>& v) {
  std::uint64_t count = 0;
  // The count comes from the file, so it is bounded at 2^31 before resize can turn a corrupt value
  // into a huge allocation.
  if (std::fread(&count, sizeof count, 1, f) != 1 || count > (std::uint64_t{1} << 31)) {
    return false;
  }
  v.resize(static_cast<std::size_t>(count));
  return count == 0 || std::fread(v.data(), sizeof(double), v.size(), f) == v.size();
}

}  // namespace

bool WriteArgumentFile(const std::string& path, const ArgumentLog& values) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) {
    std::perror(path.c_str());
    return false;
  }
  bool ok = std::fwrite(kMagic, sizeof kMagic, 1, f) == 1 &&
            WriteSection(f, values.unpredictability) && WriteSection(f, values.masking) &&
            WriteSection(f, values.ratio);
  // fclose stands first so that it runs even after a failed write. It also flushes buffered data,
  // so a full disk may show up only here.
  ok = std::fclose(f) == 0 && ok;
  if (!ok) std::fprintf(stderr, "%s: cannot write the values\n", path.c_str());
  return ok;
}

bool ReadArgumentFile(const std::string& path, ArgumentLog& values) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) {
    std::perror(path.c_str());
    return false;
  }
  char magic[sizeof kMagic];
  // The magic is compared before any count is believed. Sections read before a failure stay in
  // values, so callers must drop them on false.
  const bool ok = std::fread(magic, sizeof magic, 1, f) == 1 &&
                  std::memcmp(magic, kMagic, sizeof magic) == 0 &&
                  ReadSection(f, values.unpredictability) && ReadSection(f, values.masking) &&
                  ReadSection(f, values.ratio);
  std::fclose(f);
  if (!ok) std::fprintf(stderr, "%s: not a file of the stage timer's values\n", path.c_str());
  return ok;
}

}  // namespace quillfen
