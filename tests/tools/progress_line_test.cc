// The progress line: rewritten in place on one terminal line, with the share done when the
// length is known, and wiped before anything else is printed.
#include "tools/capture/progress_line.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace quillfen {

namespace {

std::string Contents(std::FILE* file) {
  std::rewind(file);
  std::string text;
  char chunk[256];
  std::size_t n = 0;
  while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, n);
  return text;
}

TEST(ProgressLine, DurationsReadAsMinutesAndHours) {
  EXPECT_EQ(FormatDuration(0), "0:00.0");
  EXPECT_EQ(FormatDuration(62.55), "1:02.5");
  EXPECT_EQ(FormatDuration(3600), "1:00:00.0");
  EXPECT_EQ(FormatDuration(-1), "0:00.0");
}

TEST(ProgressLine, ShowsTheShareWhenTheLengthIsKnownAndClearsItself) {
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  {
    ProgressLine progress(out, 96000);
    progress.Update(48000);
    progress.Update(60000);  // within 200 ms of the last: not shown
  }
  EXPECT_EQ(Contents(out), "\rcapturing 0:01.0 of 0:02.0 ( 50%)\r" + std::string(33, ' ') + "\r");
  std::fclose(out);

  out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  {
    ProgressLine progress(out, 0);
    progress.Update(480000);
    progress.Clear();
    progress.Clear();  // nothing left to clear
  }
  EXPECT_EQ(Contents(out), "\rcapturing 0:10.0\r" + std::string(16, ' ') + "\r");
  std::fclose(out);
}

}  // namespace

}  // namespace quillfen
