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
StreamFill FillFromStream(std::FILE* stream, std::uint8_t* out, std::size_t count,
                          const volatile std::sig_atomic_t* interrupted);

}  // namespace quillfen

#endif  // QUILLFEN_TOOLS_CAPTURE_STREAM_FILL_H_
