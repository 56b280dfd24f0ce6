/*
 * RunProcess gives a child two temporary files for its output, waits for it to end, then reads
 * both back and deletes them. Each decoder function runs one command line through it, turns
 * standard output into samples and decides which error text counts as a complaint. Because the
 * output goes to files and not pipes, a child that writes a lot on both streams can't block on a
 * reader.
 */
#include "tests/support/decoder_runner.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tests/support/test_files.h"

extern char** environ;

namespace quillfen {

namespace qf_test {
namespace {

// mkstemp creates the file as well as naming it, which RunProcess needs: it opens the path without
// O_CREAT.
std::string TempPath(const char* tag) {
  const char* dir = std::getenv("TMPDIR");
  std::string pattern = std::string(dir != nullptr ? dir : "/tmp") + "/qf_" + tag + "_XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  const int fd = mkstemp(buffer.data());
  if (fd >= 0) close(fd);
  return buffer.data();
}

bool StartsWith(const std::string& line, const char* prefix) { return line.rfind(prefix, 0) == 0; }

// mpg123's ordinary chatter on its error stream: the banner, the directory, stream and format
// lines and the closing line. Its notes ("Illegal Audio-MPEG-Header", "Trying to resync", "Skipped
// N bytes") and everything else are complaints; quiet mode would hide those too.
bool IsMpg123InfoLine(const std::string& line) {
  // The empty lines around the banner carry no message.
  if (line.find_first_not_of(" \t\r") == std::string::npos) return true;
  // The format line must name MPEG 1.0 Layer II, so a stream taken for another version or layer
  // leaves a complaint. The closing line has a time and a file name in it, so only its fixed parts
  // are compared.
  return StartsWith(line, "High Performance MPEG") || StartsWith(line, "\tversion ") ||
         StartsWith(line, "\tfree software") || StartsWith(line, "Directory: ") ||
         StartsWith(line, "Playing MPEG stream") || StartsWith(line, "MPEG 1.0 L II ") ||
         (StartsWith(line, "[") && line.find("] Decoding of ") != std::string::npos &&
          line.find(" finished.") != std::string::npos);
}

// Joins bytes in pairs, low byte first: 0x34 0x12 becomes 0x1234. An odd last byte is dropped.
std::vector<std::int16_t> ToPcm(const std::string& bytes) {
  std::vector<std::int16_t> pcm(bytes.size() / 2);
  for (std::size_t i = 0; i < pcm.size(); ++i) {
    const auto lo = static_cast<std::uint8_t>(bytes[2 * i]);
    const auto hi = static_cast<std::uint8_t>(bytes[2 * i + 1]);
    pcm[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>(lo | (hi << 8)));
  }
  return pcm;
}

}  // namespace

// `argv` must not be empty, since its first entry names the program. When the spawn fails, the
// result keeps its defaults: not started, exit code -1, no output.
ProcessResult RunProcess(const std::vector<std::string>& argv, const std::string& stdinPath) {
  ProcessResult result;
  const std::string outPath = TempPath("out");
  const std::string errPath = TempPath("err");

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, stdinPath.empty() ? "/dev/null" : stdinPath.c_str(),
                                   O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_TRUNC, 0600);

  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc == 0) {
    int status = 0;
    // A signal can interrupt the wait. Without the retry, the files could be read while the child
    // still writes them.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // posix_spawnp reports a missing program as exit status 127 of the child.
    result.started = !(WIFEXITED(status) && WEXITSTATUS(status) == 127);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = ReadFile(outPath);
    result.err = ReadFile(errPath);
  }
  std::remove(outPath.c_str());
  std::remove(errPath.c_str());
  return result;
}

bool ProgramAvailable(const std::string& program) {
  // The name reaches the script as $0, in quotes, so the shell doesn't parse it as code.
  const ProcessResult r = RunProcess({"sh", "-c", "command -v \"$0\" >/dev/null", program});
  return r.started && r.exitCode == 0;
}

DecodeResult DecodeWithFfmpeg(const std::string& path) {
  // The s16le output is headerless and has the byte order that ToPcm expects.
  const ProcessResult r = RunProcess({"ffmpeg", "-nostdin", "-hide_banner", "-v", "error", "-i",
                                      path, "-f", "s16le", "-acodec", "pcm_s16le", "-"});
  DecodeResult d;
  d.started = r.started;
  d.exitCode = r.exitCode;
  d.complaints = r.err;
  d.pcm = ToPcm(r.out);
  return d;
}

DecodeResult DecodeWithMpg123(const std::string& path) {
  const ProcessResult r = RunProcess({"mpg123", "-s", path});  // -s: signed 16-bit, native order
  DecodeResult d;
  d.started = r.started;
  d.exitCode = r.exitCode;
  std::istringstream lines(r.err);
  std::string line;
  while (std::getline(lines, line)) {
    if (!IsMpg123InfoLine(line)) d.complaints += line + "\n";
  }
  d.pcm = ToPcm(r.out);
  return d;
}

}  // namespace qf_test

}  // namespace quillfen
