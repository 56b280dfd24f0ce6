// ProgressLine: the capture's progress on a terminal's standard error, rewritten in place a
// few times a second: the input time captured, and the share done when the input's length is
// known. Cleared before anything else is printed.
#ifndef QUILLFEN_TOOLS_CAPTURE_PROGRESS_LINE_H_
#define QUILLFEN_TOOLS_CAPTURE_PROGRESS_LINE_H_

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

namespace quillfen {

// "1:02.5" for 62.5 s, "1:00:00.0" from an hour on.
std::string FormatDuration(double seconds);

class ProgressLine {
 public:
  // `totalPairs` 0: the length is not known.
  ProgressLine(std::FILE* out, std::uint64_t totalPairs) : out_(out), totalPairs_(totalPairs) {}
  ~ProgressLine() { Clear(); }

  // Shows `pairs` done when the last update is 200 ms old or more.
  void Update(std::uint64_t pairs);
  void Clear();

 private:
  std::FILE* out_;
  std::uint64_t totalPairs_;
  std::chrono::steady_clock::time_point last_{};
  std::size_t shown_ = 0;  // characters on the line now
};

}  // namespace quillfen

#endif  // QUILLFEN_TOOLS_CAPTURE_PROGRESS_LINE_H_
