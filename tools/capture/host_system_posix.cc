// HostSystem on Linux and other POSIX systems.
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tools/capture/host_system.h"

namespace quillfen {

namespace {

volatile std::sig_atomic_t* g_interruptFlag = nullptr;

// A signal handler can reach nothing but a static flag.
void OnInterrupt(int) {
  if (g_interruptFlag != nullptr) *g_interruptFlag = 1;
}

constexpr int kInterruptSignals[] = {SIGINT, SIGTERM, SIGHUP};

sigset_t InterruptSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  for (int signal : kInterruptSignals) sigaddset(&signals, signal);
  return signals;
}

std::string ParentOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string LastComponent(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool SameIdentity(const std::string& a, const std::string& b) {
  struct stat sa;
  struct stat sb;
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

std::string ExecutableDirectory() {
  std::vector<char> buffer(4096);
  const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (n <= 0) return std::string();
  const std::string exe(buffer.data(), static_cast<std::size_t>(n));
  return ParentOf(exe);
}

char PathSeparator() { return '/'; }

bool SameFile(const std::string& a, const std::string& b) {
  const bool aExists = Exists(a);
  const bool bExists = Exists(b);
  if (aExists && bExists) return SameIdentity(a, b);
  if (aExists || bExists) return false;
  return LastComponent(a) == LastComponent(b) && SameIdentity(ParentOf(a), ParentOf(b));
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool StandardInputIs(const std::string& path) {
  struct stat in;
  struct stat st;
  return ::fstat(0, &in) == 0 && S_ISREG(in.st_mode) && ::stat(path.c_str(), &st) == 0 &&
         in.st_dev == st.st_dev && in.st_ino == st.st_ino;
}

bool IsTerminal(std::FILE* stream) { return ::isatty(::fileno(stream)) == 1; }

void UseBinaryStandardInput() {}

void CatchInterrupts(volatile std::sig_atomic_t* flag) {
  g_interruptFlag = flag;
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a waiting read returns, and the capture ends there
  // SIGHUP (the terminal closed) ends a capture as an interrupt does: the file is finished.
  for (int signal : kInterruptSignals) ::sigaction(signal, &action, nullptr);
  // Threads inherit the mask of their creator: block the signals for the threads made from
  // now on, then take them back on this one.
  const sigset_t signals = InterruptSignals();
  ::pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

void BlockInterrupts() {
  const sigset_t signals = InterruptSignals();
  ::pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

void AcceptInterrupts() {
  const sigset_t signals = InterruptSignals();
  ::pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
}

std::string SystemErrorText(int error) { return std::strerror(error); }

std::string CaptureErrorText(long error) { return std::strerror(static_cast<int>(error)); }

bool IsFileGoneError(long error) { return error == ENOENT; }

}  // namespace quillfen
