// The two ends of bench/disk_stall.sh, around a capture host that reads a live feed and writes
// to a FIFO:
//
//   disk_stall_probe feed SECONDS            writes SECONDS of 48 kHz stereo PCM to standard
//       output at real time, 20 ms (3840 bytes) per write on a fixed schedule, through a pipe
//       made as small as the system allows; prints on standard error how late the writes
//       finished at worst and on average (how long the feed was held up), in milliseconds, as
//       "held_up_max_ms=... held_up_mean_ms=...".
//   disk_stall_probe drain FIFO OUT AT STALL  reads FIFO (the capture's output) into OUT,
//       through a pipe made as small as the system allows, and stops reading for STALL seconds
//       once AT seconds have passed since its first byte: a disk that stalls mid-capture.
//
// The pipes are shrunk so that neither holds more than a page: a stall then reaches the host at
// once, and a feed that the host stops reading is held up at once.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kChunkBytes = 3840;  // 20 ms of 48 kHz 16-bit stereo
constexpr auto kChunkTime = std::chrono::milliseconds(20);

void ShrinkPipe(int fd) {
#ifdef F_SETPIPE_SZ
  ::fcntl(fd, F_SETPIPE_SZ, 4096);
#else
  (void)fd;
#endif
}

bool WriteAll(int fd, const std::uint8_t* bytes, std::size_t count) {
  while (count > 0) {
    const ssize_t n = ::write(fd, bytes, count);
    if (n < 0) return false;
    bytes += n;
    count -= static_cast<std::size_t>(n);
  }
  return true;
}

int Feed(double seconds) {
  ShrinkPipe(STDOUT_FILENO);
  const auto chunks = static_cast<long>(std::lround(seconds * 50.0));
  std::vector<std::uint8_t> chunk(kChunkBytes);
  double maxLate = 0.0;
  double totalLate = 0.0;
  std::uint32_t phase = 0;
  const Clock::time_point start = Clock::now();
  for (long k = 0; k < chunks; ++k) {
    // A 1 kHz tone, so that the encoder has something to do.
    for (std::size_t i = 0; i < kChunkBytes; i += 4) {
      const auto sample = static_cast<std::int16_t>(
          std::lround(8000.0 * std::sin(6.283185307179586 * phase / 48.0)));
      phase = (phase + 1) % 48;
      const auto bits = static_cast<std::uint16_t>(sample);
      chunk[i] = chunk[i + 2] = static_cast<std::uint8_t>(bits);
      chunk[i + 1] = chunk[i + 3] = static_cast<std::uint8_t>(bits >> 8);
    }
    const Clock::time_point due = start + k * kChunkTime;
    std::this_thread::sleep_until(due);
    if (!WriteAll(STDOUT_FILENO, chunk.data(), chunk.size())) {
      std::fprintf(stderr, "disk_stall_probe feed: the reader went away\n");
      return 1;
    }
    const double late = std::chrono::duration<double, std::milli>(Clock::now() - due).count();
    if (late > maxLate) maxLate = late;
    totalLate += late;
  }
  std::fprintf(stderr, "held_up_max_ms=%.1f held_up_mean_ms=%.2f\n", maxLate,
               chunks > 0 ? totalLate / static_cast<double>(chunks) : 0.0);
  return 0;
}

int Drain(const char* fifo, const char* out, double stallAt, double stallSeconds) {
  const int in = ::open(fifo, O_RDONLY);
  if (in < 0) {
    std::perror(fifo);
    return 1;
  }
  ShrinkPipe(in);
  std::FILE* copy = std::fopen(out, "wb");
  if (copy == nullptr) {
    std::perror(out);
    return 1;
  }
  std::vector<char> bytes(4096);
  bool stalled = false;
  Clock::time_point first{};
  bool started = false;
  for (;;) {
    const ssize_t n = ::read(in, bytes.data(), bytes.size());
    if (n <= 0) break;
    std::fwrite(bytes.data(), 1, static_cast<std::size_t>(n), copy);
    if (!started) {
      started = true;
      first = Clock::now();
    }
    if (!stalled && Clock::now() - first >= std::chrono::duration<double>(stallAt)) {
      stalled = true;
      std::this_thread::sleep_for(std::chrono::duration<double>(stallSeconds));
    }
  }
  std::fclose(copy);
  ::close(in);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "feed") == 0) return Feed(std::atof(argv[2]));
  if (argc == 6 && std::strcmp(argv[1], "drain") == 0) {
    return Drain(argv[2], argv[3], std::atof(argv[4]), std::atof(argv[5]));
  }
  std::fprintf(stderr,
               "usage: disk_stall_probe feed SECONDS\n"
               "       disk_stall_probe drain FIFO OUT AT STALL\n");
  return 2;
}
