// quillfen-capture as a child process fed through a pipe, as a live recording feeds it, and
// checks of the capture files it leaves, finished or cut off.
#ifndef QUILLFEN_TESTS_STRESS_HOST_PROCESS_H_
#define QUILLFEN_TESTS_STRESS_HOST_PROCESS_H_

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace quillfen {

namespace stress_test {

// The host reading raw 48 kHz stereo pairs from a pipe that this process writes.
class HostOnPipe {
 public:
  // Starts QF_CAPTURE_BINARY with `args` (the program name first is added) and "-" as its
  // input, with `scratch` as its TMPDIR (a killed host leaves its scratch log there) and as the
  // place of its standard error. `fileSizeLimit` > 0 caps the size of every file the child
  // writes (RLIMIT_FSIZE, with SIGXFSZ ignored): a disk that is full at that size.
  HostOnPipe(const std::string& scratch, const std::vector<std::string>& args,
             std::uint64_t fileSizeLimit = 0);
  // Kills a child still running and reaps it.
  ~HostOnPipe();
  HostOnPipe(const HostOnPipe&) = delete;
  HostOnPipe& operator=(const HostOnPipe&) = delete;

  bool started() const { return pid_ > 0; }
  // Writes all of `bytes` into the pipe; false when the child has gone.
  bool Write(const std::string& bytes);
  // Closes the pipe: the input ends.
  void CloseInput();
  bool Signal(int signal);
  // Waits for the child. Its exit status, or 128 + the signal that ended it; -1 on error.
  int Wait();
  // What the child wrote to its standard error (read after Wait).
  std::string err() const;

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  std::string errPath_;
};

// The problems of a WAV capture file as a reader sees it, against the input it captured:
// a 44-byte header of 16-bit stereo PCM at `rate`, RIFF size = data + 36, a data size of whole
// pairs that the file holds, and data equal to the start of `expectedData`. Empty when none.
// `declared` receives the data size, `onDisk` the sample bytes the file holds past the header.
std::string WavProblems(const std::string& file, std::uint32_t rate,
                        const std::string& expectedData, std::uint32_t* declared = nullptr,
                        std::size_t* onDisk = nullptr);

// The problems of the finished 48 kHz WAV capture at `path` of all of `input`: those of
// WavProblems, and a data size short of the whole input. Empty when none.
std::string WholeWav48Problems(const std::string& path, const std::string& input);

// Polls every 5 ms, up to `seconds`, until the file at `path` holds at least `bytes` bytes.
bool WaitForFileSize(const std::string& path, std::size_t bytes, double seconds);

}  // namespace stress_test

}  // namespace quillfen

#endif  // QUILLFEN_TESTS_STRESS_HOST_PROCESS_H_
