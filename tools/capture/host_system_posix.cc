// HostSystem on Linux and other POSIX systems, where paths and texts are the bytes they are.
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

// CatchInterrupts stores the pointer before it installs the handler, and nothing clears it, so the
// flag must live as long as the handler stays installed.
volatile std::sig_atomic_t* g_interruptFlag = nullptr;

// A signal handler can reach nothing but a static flag.
void OnInterrupt(int) {
  if (g_interruptFlag != nullptr) *g_interruptFlag = 1;
}

constexpr int kInterruptSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Built from the same array that CatchInterrupts installs the handler for, so the signals handled,
// blocked and unblocked stay one set.
sigset_t InterruptSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  for (int signal : kInterruptSignals) sigaddset(&signals, signal);
  return signals;
}

// The folder part, never empty, so that it can be passed to stat: "x.mpa" gives ".", "/x.mpa"
// gives "/", "a/x.mpa" gives "a".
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

// Device and inode together name one file; an inode number alone repeats across file systems. A
// failed stat gives false, so two missing paths are never the same here.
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

// The path that `path` leads to once every symbolic link of its last component is followed,
// also one whose target is not there yet (a dangling link is the file it would create).
std::string FollowLinks(std::string path) {
  // The limit ends a circle of links, which would otherwise be followed forever.
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
    // For a link st_size is the length of its target, but some file systems report 0, hence 255.
    // readlink writes no terminator, so the string is built from the count it returns.
    std::vector<char> target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 2);
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size() - 1);
    if (n <= 0) break;
    const std::string next(target.data(), static_cast<std::size_t>(n));
    // A relative target counts from the link's own folder, not the current one: "/a/l" pointing to
    // "b.mpa" becomes "/a/b.mpa".
    path = next[0] == '/' ? next : ParentOf(path) + "/" + next;
  }
  return path;
}

// Compares the device number the node stands for (st_rdev), not the node's inode, so another node
// for the same device is recognised too.
bool IsNullDeviceStat(const struct stat& st) {
  struct stat null;
  return S_ISCHR(st.st_mode) && ::stat("/dev/null", &null) == 0 && S_ISCHR(null.st_mode) &&
         st.st_rdev == null.st_rdev;
}

}  // namespace

std::string ExecutableDirectory() {
  std::vector<char> buffer(4096);
  // Without a readable /proc the link cannot be read, and the folder counts as unknown.
  const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (n <= 0) return std::string();
  const std::string exe(buffer.data(), static_cast<std::size_t>(n));
  return ParentOf(exe);
}

char PathSeparator() { return '/'; }

std::string EnvironmentVariable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// stat follows links, so a dangling link is kMissing. The null device must be tested before the
// fall-through, which would call it a stream.
PathKind KindOf(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return PathKind::kMissing;
  if (S_ISREG(st.st_mode)) return PathKind::kFile;
  if (S_ISDIR(st.st_mode)) return PathKind::kDirectory;
  if (IsNullDeviceStat(st)) return PathKind::kNullDevice;
  return PathKind::kStream;
}

std::FILE* OpenForReading(const std::string& path) { return std::fopen(path.c_str(), "rb"); }

bool RemoveFile(const std::string& path) { return std::remove(path.c_str()) == 0; }

std::int64_t StreamSize(std::FILE* stream) {
  const off_t here = ::ftello(stream);
  // A pipe has no position, so ftello fails and the answer is -1 before anything has moved.
  if (here < 0 || ::fseeko(stream, 0, SEEK_END) != 0) return -1;
  const off_t size = ::ftello(stream);
  if (::fseeko(stream, here, SEEK_SET) != 0) return -1;
  return size;
}

bool SeekStream(std::FILE* stream, std::int64_t offset) {
  return ::fseeko(stream, static_cast<off_t>(offset), SEEK_SET) == 0;
}

bool SameFile(const std::string& first, const std::string& second) {
  const std::string a = FollowLinks(first);
  const std::string b = FollowLinks(second);
  const bool aExists = Exists(a);
  const bool bExists = Exists(b);
  if (aExists && bExists) return SameIdentity(a, b);
  if (aExists || bExists) return false;
  // Neither file exists, so the folders decide, and they must exist: two equal paths in a folder
  // not yet made count as different.
  return LastComponent(a) == LastComponent(b) && SameIdentity(ParentOf(a), ParentOf(b));
}

int StandardStreamOf(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || IsNullDeviceStat(st)) return -1;
  // The lowest number wins when several standard streams are open on one file.
  for (int fd = 0; fd <= 2; ++fd) {
    struct stat stream;
    if (::fstat(fd, &stream) == 0 && stream.st_dev == st.st_dev && stream.st_ino == st.st_ino) {
      return fd;
    }
  }
  return -1;
}

InputSource StandardInputSource() {
  struct stat st;
  if (::fstat(0, &st) != 0) return InputSource::kOther;
  if (::isatty(0) == 1) return InputSource::kTerminal;
  if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) return InputSource::kPipe;
  // The size is that of the whole file, wherever the read position stands.
  if (S_ISREG(st.st_mode)) return st.st_size > 0 ? InputSource::kFile : InputSource::kEmptyFile;
  return InputSource::kOther;
}

bool IsTerminal(std::FILE* stream) { return ::isatty(::fileno(stream)) == 1; }

void UseBinaryStandardInput() {}

bool WriteText(std::FILE* stream, const std::string& text) {
  return std::fwrite(text.data(), 1, text.size(), stream) == text.size();
}

bool ToFilterPath(const std::string& path, std::string& filterForm, std::string&) {
  filterForm = path;
  return true;
}

std::string FromFilterPath(const std::string& filterForm) { return filterForm; }

std::string ShellQuoted(const std::string& path) {
  std::string quoted = "'";
  for (char c : path) {
    // Within single quotes the shell treats only the quote itself as special, so it is written as
    // close, escaped quote, reopen: it's becomes 'it'\''s'.
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

void CatchInterrupts(volatile std::sig_atomic_t* flag) {
  // Set before the handler is installed, so that a signal arriving at once finds its flag.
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

// A signal that arrived while every thread blocked it stays pending and is delivered on this call,
// so an early interrupt is not lost.
void AcceptInterrupts() {
  const sigset_t signals = InterruptSignals();
  ::pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
}

std::string SystemErrorText(int error) { return std::strerror(error); }

std::string CaptureErrorText(long error) { return std::strerror(static_cast<int>(error)); }

// ENOENT covers both cases: POSIX reports it for a missing file and for a missing folder on the
// way.
bool IsFileGoneError(long error) { return error == ENOENT; }

}  // namespace quillfen
