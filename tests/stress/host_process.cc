/*
 * Runs the capture program as a child process fed through a pipe, and checks the WAV files it
 * leaves. The constructor starts the child with its standard input on the pipe and its standard
 * error in a scratch file; a test then writes audio, closes the input or sends a signal, and
 * collects the exit code. The child sees the end of its input only once the pipe is closed, so a
 * wait for a normal end comes after that.
 */
#include "tests/stress/host_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "tests/support/test_files.h"
#include "tests/support/wav_bytes.h"

extern char** environ;

namespace quillfen {

namespace stress_test {

HostOnPipe::HostOnPipe(const std::string& scratch, const std::vector<std::string>& args,
                       std::uint64_t fileSizeLimit) {
  // The child may go at any moment: a write into its pipe then fails instead of killing us.
  ::signal(SIGPIPE, SIG_IGN);
  std::string pattern = scratch + "/host-err-XXXXXX";
  // mkstemp() fills in the name in place, so it needs a writable, null-terminated copy.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int errFd = ::mkstemp(name.data());
  if (errFd < 0) return;
  errPath_ = name.data();

  // Everything is prepared before the fork: the child only rearranges descriptors and execs.
  std::vector<std::string> environment;
  // An inherited TMPDIR is left out, as a second entry could hide the one added below.
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::strncmp(*e, "TMPDIR=", 7) != 0) environment.emplace_back(*e);
  }
  environment.push_back("TMPDIR=" + scratch);
  // These pointers lead into the strings of `environment`, which must not grow or change from here
  // until the exec.
  std::vector<char*> envp;
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);

  std::vector<std::string> all;
  all.push_back(QF_CAPTURE_BINARY);
  all.insert(all.end(), args.begin(), args.end());
  all.push_back("-");
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);

  int fds[2];
  if (::pipe(fds) != 0) {
    ::close(errFd);
    return;
  }
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Only async-signal-safe calls until exec.
    ::dup2(fds[0], 0);
    ::dup2(errFd, 2);
    const int devNull = ::open("/dev/null", O_WRONLY);
    if (devNull >= 0) ::dup2(devNull, 1);
    ::close(fds[0]);
    ::close(fds[1]);
    if (fileSizeLimit > 0) {
      ::signal(SIGXFSZ, SIG_IGN);
      // An ignored signal stays ignored across exec, so a write past the limit fails with EFBIG
      // instead of ending the program.
      struct rlimit limit;
      limit.rlim_cur = static_cast<rlim_t>(fileSizeLimit);
      limit.rlim_max = static_cast<rlim_t>(fileSizeLimit);
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(fds[0]);
  ::close(errFd);
  if (pid < 0) {
    ::close(fds[1]);
    return;
  }
  // Set even if the exec failed, which shows only as exit code 127 from Wait().
  pid_ = pid;
  input_ = fds[1];
}

HostOnPipe::~HostOnPipe() {
  // Killed before the wait, which could otherwise block on a child still reading its input.
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    Wait();
  }
  CloseInput();
  if (!errPath_.empty()) ::unlink(errPath_.c_str());
}

// Blocks while the pipe is full. On false, part of `bytes` may already have gone through.
bool HostOnPipe::Write(const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(input_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

void HostOnPipe::CloseInput() {
  if (input_ >= 0) ::close(input_);
  input_ = -1;
}

bool HostOnPipe::Signal(int signal) { return pid_ > 0 && ::kill(pid_, signal) == 0; }

// A child ended by a signal gives 128 plus its number, so SIGKILL (9) gives 137; a second call
// gives -1.
int HostOnPipe::Wait() {
  if (pid_ <= 0) return -1;
  int status = 0;
  pid_t got;
  do {
    got = ::waitpid(pid_, &status, 0);
  } while (got < 0 && errno == EINTR);
  // Once reaped, the number may go to another process, which Signal() or the destructor would then
  // hit.
  pid_ = -1;
  if (got < 0) return -1;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

std::string HostOnPipe::err() const { return qf_test::ReadFile(errPath_); }

// The samples need only be a prefix of `expectedData`: 7680 declared bytes pass against 11520
// expected if they match. The two sizes are set even when a problem is returned.
std::string WavProblems(const std::string& file, std::uint32_t rate,
                        const std::string& expectedData, std::uint32_t* declared,
                        std::size_t* onDisk) {
  const qf_test::WavCaptureView view = qf_test::ReadWavCapture(file);
  const std::uint32_t data = view.declaredBytes;
  if (declared != nullptr) *declared = data;
  if (onDisk != nullptr) *onDisk = view.sampleBytes;
  if (!view.problem.empty()) return view.problem;
  if (view.sampleRate != rate) return "a rate of " + std::to_string(view.sampleRate) + " Hz";
  if (data > expectedData.size()) return "more data than the input gave";
  if (file.compare(44, data, expectedData, 0, data) != 0) return "data differs from the input";
  return "";
}

std::string WholeWav48Problems(const std::string& path, const std::string& input) {
  std::uint32_t declared = 0;
  const std::string problem = WavProblems(qf_test::ReadFile(path), 48000, input, &declared);
  if (!problem.empty()) return problem;
  // A matching prefix is not enough here.
  if (declared != input.size()) {
    return "data size " + std::to_string(declared) + " is not the input's " +
           std::to_string(input.size()) + " bytes";
  }
  return "";
}

// A file that does not exist yet counts as too small.
bool WaitForFileSize(const std::string& path, std::size_t bytes, double seconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  do {
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && static_cast<std::size_t>(st.st_size) >= bytes) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  } while (std::chrono::steady_clock::now() < until);
  return false;
}

}  // namespace stress_test

}  // namespace quillfen
