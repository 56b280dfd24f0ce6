// Runs the real decoders (ffmpeg, mpg123) on a stream and collects what they say.
//
// Each decoder runs as a child process with an explicit argument vector (no shell), its
// standard output captured as 16-bit PCM and its standard error as text.
#ifndef QUILLFEN_TESTS_SUPPORT_DECODER_RUNNER_H_
#define QUILLFEN_TESTS_SUPPORT_DECODER_RUNNER_H_

#include <cstdint>
#include <string>
#include <vector>

namespace quillfen {

namespace qf_test {

struct ProcessResult {
  bool started = false;  // the program could be run at all
  int exitCode = -1;     // its exit status, -1 when it did not exit normally
  std::string out;       // standard output, as bytes
  std::string err;       // standard error
};

// Runs argv[0] (searched on PATH) with `argv`, standard input from /dev/null (or the file
// `stdinPath` when not empty).
ProcessResult RunProcess(const std::vector<std::string>& argv, const std::string& stdinPath = "");

// True when `program` can be found on PATH.
bool ProgramAvailable(const std::string& program);

struct DecodeResult {
  bool started = false;
  int exitCode = -1;
  // What the decoder said on its error stream beyond its ordinary chatter; empty when it had
  // nothing to complain about.
  std::string complaints;
  std::vector<std::int16_t> pcm;  // interleaved stereo, as decoded
};

// ffmpeg -v error: any output on its error stream is a complaint.
DecodeResult DecodeWithFfmpeg(const std::string& path);
// mpg123 -s: its banner, directory, stream, format and closing lines are dropped; every other line
// (its notes on bad headers and resyncs among them) is a complaint. Not -q: that hides them.
DecodeResult DecodeWithMpg123(const std::string& path);

}  // namespace qf_test

}  // namespace quillfen

#endif  // QUILLFEN_TESTS_SUPPORT_DECODER_RUNNER_H_
