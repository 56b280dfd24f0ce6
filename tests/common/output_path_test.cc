#include "common/output_path.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace quillfen {

namespace {

struct RewriteCase {
  const char* path;
  const char* extension;
  const char* expected;
};

class RewriteExtensionTest : public ::testing::TestWithParam<RewriteCase> {};

TEST_P(RewriteExtensionTest, RewritesInPlace) {
  char buffer[64];
  std::strcpy(buffer, GetParam().path);
  const std::size_t length = std::strlen(buffer);
  RewriteExtension(buffer, GetParam().extension);
  EXPECT_STREQ(buffer, GetParam().expected);
  EXPECT_EQ(std::strlen(buffer), length);  // the terminating zero did not move
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RewriteExtensionTest,
    ::testing::Values(
        RewriteCase{"c:\\temp\\default.mp2", ".wav", "c:\\temp\\default.wav"},
        RewriteCase{"c:\\temp\\default.mp2", ".mpa", "c:\\temp\\default.mpa"},
        RewriteCase{"take.mp2", ".mpa", "take.mpa"},
        RewriteCase{"x.abc", ".wav", "x.wav"},  // five characters
        RewriteCase{".abc", ".wav", ".abc"},    // four characters: unchanged
        RewriteCase{"a.b", ".wav", "a.b"},      // shorter still
        RewriteCase{"", ".wav", ""},
        RewriteCase{"take.flac", ".wav", "take.flac"},  // dot five from the end
        RewriteCase{"takewav", ".wav", "takewav"},      // no dot at all
        RewriteCase{"dir.d/take", ".wav", "dir.d/take"},
        // A dot three characters from the end that belongs to a folder's name.
        RewriteCase{"out.d/a", ".mpa", "out.d/a"}, RewriteCase{"out.d\\a", ".mpa", "out.d\\a"},
        RewriteCase{"x.a/bc", ".wav", "x.a/bc"}, RewriteCase{"x.ab/", ".wav", "x.ab/"},
        RewriteCase{"c:\\t.x\\", ".wav", "c:\\t.x\\"},
        // A real extension after folders, of either separator, with dots of
        // their own.
        RewriteCase{"out.d/a.mp2", ".mpa", "out.d/a.mpa"},
        RewriteCase{"c:\\v1.2\\take.mp2", ".wav", "c:\\v1.2\\take.wav"},
        RewriteCase{"./take.mp2", ".wav", "./take.wav"}, RewriteCase{"a/.mp2", ".mpa", "a/.mpa"}));

}  // namespace

}  // namespace quillfen
