// FillFromStream: reads a stream that delivers in pieces (a pipe gives what it holds) until the
// buffer is whole, as the host's raw and WAV readers of standard input both need.
#ifndef QUILLFEN_TOOLS_CAPTURE_STREAM_FILL_H_
#define QUILLFEN_TOOLS_CAPTURE_STREAM_FILL_H_

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace quillfen {

struct StreamFill {
  std::size_t filled = 0;  // bytes put into the buffer
  bool ended = false;   // the stream ended, failed or was interrupted before the buffer was whole
  bool failed = false;  // a read failed (not merely reached the end); errorCode is its errno
  int errorCode = 0;
};

// Reads into `out` until `count` bytes are there, the stream ends or fails, or `*interrupted`
// (when given) is nonzero after a read returns: a signal that breaks off a waiting read ends
// the input there, with what was read so far.
// The size of the C library's buffer the host gives its input stream, larger than its default
// of a few KiB, so that a file is read in a few large pieces. On a pipe a read still returns
// what the pipe holds (up to this size) as soon as it holds anything, so a live input is never
// held back.
constexpr std::size_t kInputBufferBytes = 64 * 1024;

// Gives `stream` the buffer `storage` (kInputBufferBytes long), which must outlive every use
// of the stream, its closing included. Call before anything else reads the stream; a stream
// that refuses keeps its own buffer, which reads just as correctly.
void UseInputBuffer(std::FILE* stream, char* storage);

StreamFill FillFromStream(std::FILE* stream, std::uint8_t* out, std::size_t count,
                          const volatile std::sig_atomic_t* interrupted);

}  // namespace quillfen

#endif  // QUILLFEN_TOOLS_CAPTURE_STREAM_FILL_H_
