#include "common/diagnostic_log.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "tests/support/test_files.h"

namespace quillfen {

namespace {

using qf_test::ReadFile;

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
  log.Attach(nullptr);
  EXPECT_EQ(ReadFile(first), "one");
  EXPECT_EQ(ReadFile(second), "two");
  std::remove(first.c_str());
  std::remove(second.c_str());
}

}  // namespace

}  // namespace quillfen
