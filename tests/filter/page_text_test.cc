// The property page's text: what the status lines say for each state and kind of file.
#include "filter/page_text.h"

#include <gtest/gtest.h>

#include <string>

namespace quillfen {

namespace {

// Compares the page's status strings, character for character, with statuses made up here. Status
// fills a zeroed structure with the fields the texts are checked against, and the origin defaults
// to the graph. The tests cover the state line, the time and amount lines, and the lists of kinds
// and bitrates.
QuillfenCaptureStatus Status(LONG state, LONG mode, LONGLONG units, LONGLONG bytes,
                             LONG origin = QUILLFEN_ORIGIN_GRAPH) {
  QuillfenCaptureStatus status{};
  status.state = state;
  status.audioMode = mode;
  status.units = units;
  status.bytes = bytes;
  status.origin = origin;
  return status;
}

TEST(PageText, NamesTheStateAndWhoStartedTheCapture) {
  // The status carries the graph as its origin, but an idle capture names none.
  EXPECT_EQ(PageStateText(Status(QUILLFEN_CAPTURE_IDLE, 0, 0, 0)), L"Idle");
  EXPECT_EQ(PageStateText(Status(QUILLFEN_CAPTURE_CAPTURING, 0, 0, 0)), L"Capturing (graph)");
  // The fifth argument, 0, replaces the default origin and gives "(host)".
  EXPECT_EQ(PageStateText(Status(QUILLFEN_CAPTURE_FINISHED, 1, 0, 0, 0)), L"Finished (host)");
  EXPECT_EQ(PageStateText(Status(QUILLFEN_CAPTURE_CREATE_FAILED, 0, 0, 0)),
            L"Could not create the file (graph)");
  EXPECT_EQ(PageStateText(Status(QUILLFEN_CAPTURE_WRITE_FAILED, 0, 0, 0)), L"Write failed (graph)");
  EXPECT_EQ(PageStateText(Status(QUILLFEN_CAPTURE_SIZE_LIMIT_REACHED, 1, 0, 0)),
            L"Size limit reached (graph)");
}

TEST(PageText, TellsTheTimeAndAmountTheFileHolds) {
  struct Case {
    QuillfenCaptureStatus status;
    const wchar_t* time;
    const wchar_t* amount;
  };
  // Time is cut to tenths while sizes are rounded: 24472 / 1024 = 23.898 reads 23.9 KiB, and
  // 11712044 bytes, about 11.17 MiB, read 11.2. Hours appear only when needed: 3725 s is 1:02:05.
  const Case cases[] = {
      // 38 frames of 1152 samples at 44.1 kHz: 0.99 s, shown truncated.
      {Status(1, QUILLFEN_MODE_MPEG, 38, 24472), L"0:00.9", L"38 frames, 23.9 KiB"},
      {Status(2, QUILLFEN_MODE_WAV48, 48000 * 61, 44 + 192000 * 61), L"1:01.0",
       L"2928000 sample pairs, 11.2 MiB"},
      {Status(2, QUILLFEN_MODE_WAV44, 44100LL * 3725, 44), L"1:02:05.0",
       L"164272500 sample pairs, 44 bytes"},
      {Status(1, QUILLFEN_MODE_MPEG, 0, 0), L"0:00.0", L"0 frames, 0 bytes"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PageCapturedTimeText(c.status), c.time);
    EXPECT_EQ(PageAmountText(c.status), c.amount);
  }
}

TEST(PageText, ListsTheKindsAndTheFourteenRates) {
  EXPECT_EQ(PageModeNames().size(), 3u);
  ASSERT_EQ(PageBitrates().size(), 14u);
  // The first, last and one inner entry pin the ascending list; positions count from 0.
  EXPECT_EQ(PageBitrates().front(), 32);
  EXPECT_EQ(PageBitrates()[10], 224);
  EXPECT_EQ(PageBitrates().back(), 384);
}

}  // namespace

}  // namespace quillfen
