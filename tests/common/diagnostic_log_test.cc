/*
 * Checks a log that writes through a stdio stream handed to it, from the first attach to the
 * close. Two tests read real temporary files back once the log has let go of their streams, since
 * buffered text may not be on disk before that. The last test swaps the file for an in-memory
 * recorder, which also shows how the text was split into writes.
 */
#include "common/diagnostic_log.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/test_files.h"

namespace quillfen {

namespace {

using qf_test::ReadFile;

// The process id in the name keeps test processes running at the same time off each other's files.
std::string TempPath(const char* name) {
  return ::testing::TempDir() + "/" + name + std::to_string(::getpid());
}

TEST(DiagnosticLog, WritesNothingUntilAttached) {
  DiagnosticLog log;
  EXPECT_FALSE(log.IsAttached());
  log.Write("lost\n");
  log.Printf("lost %d\n", 1);
  log.Close("lost");  // no stream: nothing to close

  const std::string path = TempPath("log");
  log.Attach(std::fopen(path.c_str(), "w"));
  ASSERT_TRUE(log.IsAttached());
  log.Write("Frame:");
  log.Printf(" Start:%f End:", 1.5);
  log.Close("\n--- Close Log --- \n");
  EXPECT_FALSE(log.IsAttached());
  log.Write("after close\n");
  EXPECT_EQ(ReadFile(path), "Frame: Start:1.500000 End:\n--- Close Log --- \n");
  std::remove(path.c_str());
}

TEST(DiagnosticLog, AttachingAnotherStreamClosesTheFirst) {
  DiagnosticLog log;
  const std::string first = TempPath("first"), second = TempPath("second");
  log.Attach(std::fopen(first.c_str(), "w"));
  log.Write("one");
  log.Attach(std::fopen(second.c_str(), "w"));
  log.Write("two");
  // Attaching null closes the second stream, so its buffered "two" is in the file before the read
  // below.
  log.Attach(nullptr);
  EXPECT_EQ(ReadFile(first), "one");
  EXPECT_EQ(ReadFile(second), "two");
  std::remove(first.c_str());
  std::remove(second.c_str());
}

// An unbuffered stream that records each write the C library hands to it: what reaches the
// file, and in how many pieces.
struct RecordedWrites {
  std::vector<std::string> writes;

  static ssize_t Take(void* cookie, const char* bytes, std::size_t count) {
    static_cast<RecordedWrites*>(cookie)->writes.emplace_back(bytes, count);
    // Returning the full count reports success; a smaller one would count as a write error.
    return static_cast<ssize_t>(count);
  }

  std::FILE* OpenStream() {
    // With no close callback, closing the stream leaves this object alone, but it must outlive the
    // stream, which holds its address.
    std::FILE* stream = fopencookie(this, "w", {nullptr, &RecordedWrites::Take, nullptr, nullptr});
    if (stream != nullptr) std::setvbuf(stream, nullptr, _IONBF, 0);
    return stream;
  }
};

TEST(DiagnosticLog, EachMessageIsOneWholeWrite) {
  RecordedWrites recorded;
  DiagnosticLog log;
  log.Attach(recorded.OpenStream());
  ASSERT_TRUE(log.IsAttached());
  const std::string longPath(5000, 'p');  // longer than any fixed room the log keeps
  log.Printf("Frame: Start:%f End:%f \n", 0.02, 0.04);
  log.Printf("Can't open %s for writing\n", longPath.c_str());
  // An empty message causes no write: five calls, four expected entries.
  log.Printf("%s", "");
  log.Write("<->\n");
  log.Close("\n--- Close Log --- \n");
  const std::vector<std::string> expected = {"Frame: Start:0.020000 End:0.040000 \n",
                                             "Can't open " + longPath + " for writing\n", "<->\n",
                                             "\n--- Close Log --- \n"};
  EXPECT_EQ(recorded.writes, expected);
  EXPECT_EQ(log.Error(), 0);
}

}  // namespace

}  // namespace quillfen
