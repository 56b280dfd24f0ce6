// A fresh directory for one test, removed with everything in it at the end.
#ifndef QUILLFEN_TESTS_SUPPORT_SCRATCH_DIR_H_
#define QUILLFEN_TESTS_SUPPORT_SCRATCH_DIR_H_

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace quillfen {

namespace qf_test {

// Makes a uniquely named directory under TMPDIR, or /tmp when that is unset, and deletes it in the
// destructor. Copying is disabled so that one object alone does the removal.
class ScratchDir {
 public:
  ScratchDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/quillfen-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    // mkdtemp replaces the X's in place, so it needs a writable, terminated buffer.
    name.push_back('\0');
    const char* made = ::mkdtemp(name.data());
    path_ = made != nullptr ? made : "";
  }
  ~ScratchDir() {
    std::error_code ignored;
    // An empty path means creation failed; the error_code overload reports failures without
    // throwing.
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  std::string File(const std::string& name) const { return path_ + "/" + name; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace qf_test

}  // namespace quillfen

#endif  // QUILLFEN_TESTS_SUPPORT_SCRATCH_DIR_H_
