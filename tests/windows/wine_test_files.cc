/*
 * Gives a test its own folder on disk, reads files back as bytes, and cuts the samples out of a
 * WAV file held in memory. An empty path_ marks a folder that could not be created, and cleanup
 * depends on that mark. The WAV check works on bytes already read and reports through a string.
 */
#include "tests/windows/wine_test_files.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/platform.h"

namespace quillfen {

namespace wine_test {

namespace {

std::uint32_t Le32(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) {
    // Goes from the highest byte down: 44 AC 00 00 gives 0xAC, then 0xAC44, which is 44100. The
    // cast keeps bytes from 0x80 up from being sign-extended.
    value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  }
  return value;
}

}  // namespace

ScratchFolder::ScratchFolder() {
  char base[MAX_PATH];
  const DWORD length = GetTempPathA(MAX_PATH, base);
  if (length == 0 || length >= MAX_PATH) return;
  for (unsigned attempt = 0; attempt < 1000; ++attempt) {
    char name[MAX_PATH + 32];
    std::snprintf(name, sizeof name, "%squillfen-%lu-%u\\", base, GetCurrentProcessId(), attempt);
    // Creation fails for a name that exists, so a second folder in the same process moves on to
    // the next attempt number.
    if (CreateDirectoryA(name, nullptr)) {
      path_ = name;
      return;
    }
  }
}

ScratchFolder::~ScratchFolder() {
  // With an empty path the pattern below would be a bare "*", and the files of the current
  // directory would be deleted.
  if (path_.empty()) return;
  // Wide names: a test's file may have letters that the 8-bit code page cannot spell.
  const std::wstring folder = WidePath(L"");
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((folder + L"*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        DeleteFileW((folder + found.cFileName).c_str());
      }
    } while (FindNextFileW(search, &found));
    // The search is closed before the folder is removed, as an open search handle can keep it in
    // place.
    FindClose(search);
  }
  RemoveDirectoryW(folder.c_str());
}

std::wstring ScratchFolder::WidePath(const std::wstring& name) const {
  std::wstring folder(path_.size(), L'\0');
  const int units = MultiByteToWideChar(CP_ACP, 0, path_.data(), static_cast<int>(path_.size()),
                                        folder.data(), static_cast<int>(folder.size()));
  // The buffer has one unit per byte, which is enough; it is cut to the units really written, or
  // to none on failure.
  folder.resize(units > 0 ? static_cast<std::size_t>(units) : 0);
  return folder + name;
}

std::vector<char> ScratchFolder::PathBuffer(const std::string& name) const {
  const std::string whole = path_ + name;
  std::vector<char> buffer(whole.begin(), whole.end());
  buffer.push_back('\0');
  return buffer;
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

std::string ReadWholeFile(const std::wstring& path) {
  std::string bytes;
  std::FILE* file = _wfopen(path.c_str(), L"rb");
  if (file == nullptr) return bytes;
  char chunk[65536];
  for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;) {
    bytes.append(chunk, got);
  }
  std::fclose(file);
  return bytes;
}

std::string WavData(const std::string& file, unsigned* sampleRate, std::string* problem) {
  *problem = "";
  // The size test comes first, so the fixed offsets read below lie inside the file.
  if (file.size() < 44 || file.compare(0, 4, "RIFF") != 0 || file.compare(8, 4, "WAVE") != 0 ||
      file.compare(12, 4, "fmt ") != 0) {
    *problem = "no RIFF/WAVE header with its format chunk first";
    return {};
  }
  if (Le32(file, 4) != file.size() - 8) *problem = "RIFF size is not the file's size - 8";
  const std::uint32_t formatBytes = Le32(file, 16);
  // The format chunk's content starts at 20: with 16 bytes of it the data chunk is at 36 and the
  // samples at 44.
  const std::size_t data = 20 + formatBytes;
  if (formatBytes < 16 || data + 8 > file.size() || file.compare(data, 4, "data") != 0) {
    *problem = "no data chunk after the format chunk";
    return {};
  }
  *sampleRate = Le32(file, 24);
  if (Le32(file, data + 4) != file.size() - data - 8) {
    *problem = "data size is not the bytes that follow it";
  }
  // A wrong size only sets *problem; everything after the data header is still returned.
  return file.substr(data + 8);
}

}  // namespace wine_test

}  // namespace quillfen
