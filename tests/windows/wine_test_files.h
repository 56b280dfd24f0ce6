// Files of the Windows tests: a fresh folder per test in the prefix's temporary directory, and
// whole files read back as bytes.
#ifndef QUILLFEN_TESTS_WINDOWS_WINE_TEST_FILES_H_
#define QUILLFEN_TESTS_WINDOWS_WINE_TEST_FILES_H_

#include <string>
#include <vector>

namespace quillfen {

namespace wine_test {

class ScratchFolder {
 public:
  // Creates a folder of its own under the temporary directory; Path() is empty when it could
  // not. The destructor removes the files in it and the folder.
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  // The folder, with a trailing backslash.
  const std::string& Path() const { return path_; }
  // `name` in the folder, with its terminating 0, in a buffer the filter may rewrite (the
  // capture start puts the file's real extension in place).
  std::vector<char> PathBuffer(const std::string& name) const;
  // `name` in the folder, as a wide path.
  std::wstring WidePath(const std::wstring& name) const;

 private:
  std::string path_;
};

// Everything in the file at `path`; empty when it cannot be read.
std::string ReadWholeFile(const std::string& path);
std::string ReadWholeFile(const std::wstring& path);

// The sample bytes of a RIFF/WAVE file with one "fmt " chunk followed by its "data" chunk, the
// data chunk's size being exactly the bytes that follow it; *problem tells what is not so.
std::string WavData(const std::string& file, unsigned* sampleRate, std::string* problem);

}  // namespace wine_test

}  // namespace quillfen

#endif  // QUILLFEN_TESTS_WINDOWS_WINE_TEST_FILES_H_
