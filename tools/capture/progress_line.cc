/*
 * Turns a count of sample pairs into time at 48,000 pairs a second and redraws it on one terminal
 * line, using carriage returns and no newline. Update and Clear share shown_, the width of the
 * text on display: zero means an empty line, which Clear leaves alone and the next Update fills
 * without waiting.
 */
#include "tools/capture/progress_line.h"

namespace quillfen {

std::string FormatDuration(double seconds) {
  if (seconds < 0) seconds = 0;
  // Cut to whole tenths before splitting, so that no field rounds up to 60: 59.97 s gives 599
  // tenths and "0:59.9".
  const auto tenths = static_cast<std::uint64_t>(seconds * 10.0);
  const std::uint64_t hours = tenths / 36000;
  const std::uint64_t minutes = tenths / 600 % 60;
  const std::uint64_t secs = tenths / 10 % 60;
  char text[48];
  if (hours > 0) {
    std::snprintf(text, sizeof text, "%llu:%02llu:%02llu.%llu",
                  static_cast<unsigned long long>(hours), static_cast<unsigned long long>(minutes),
                  static_cast<unsigned long long>(secs),
                  static_cast<unsigned long long>(tenths % 10));
  } else {
    std::snprintf(text, sizeof text, "%llu:%02llu.%llu", static_cast<unsigned long long>(minutes),
                  static_cast<unsigned long long>(secs),
                  static_cast<unsigned long long>(tenths % 10));
  }
  return text;
}

void ProgressLine::Update(std::uint64_t pairs) {
  const auto now = std::chrono::steady_clock::now();
  if (shown_ > 0 && now - last_ < std::chrono::milliseconds(200)) return;
  last_ = now;
  std::string line = "capturing " + FormatDuration(static_cast<double>(pairs) / 48000.0);
  if (totalPairs_ > 0) {
    line += " of " + FormatDuration(static_cast<double>(totalPairs_) / 48000.0);
    char percent[16];
    std::snprintf(percent, sizeof percent, " (%3.0f%%)",
                  100.0 * static_cast<double>(pairs) / static_cast<double>(totalPairs_));
    line += percent;
  }
  const std::size_t length = line.size();
  // A carriage return erases nothing, so spaces cover the rest of a longer previous line; length
  // excludes them.
  if (length < shown_) line.append(shown_ - length, ' ');
  std::fprintf(out_, "\r%s", line.c_str());
  std::fflush(out_);
  shown_ = length;
}

void ProgressLine::Clear() {
  if (shown_ == 0) return;
  std::fprintf(out_, "\r%s\r", std::string(shown_, ' ').c_str());
  std::fflush(out_);
  shown_ = 0;
}

}  // namespace quillfen
