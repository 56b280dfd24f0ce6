// The host meets a fault of its output or input: a folder that is missing, read-only or goes
// away mid-capture, a name or path longer than the system allows, a disk that fills, an input
// cut inside a pair. Each ends with its message, the host's non-zero exit, no crash, and a file
// that is valid as far as it got (or none when nothing could be created).
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <ostream>
#include <string>
#include <system_error>
#include <thread>

#include "tests/stress/host_process.h"
#include "tests/support/mpa_stream.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/signal_generators.h"
#include "tests/support/test_files.h"
#include "tests/support/wav_bytes.h"

namespace quillfen {

namespace stress_test {

namespace {

using qf_test::FileExists;
using qf_test::ReadFile;

// 2 s of two tones as raw pairs.
std::string Input() {
  return qf_test::PcmBytes(qf_test::GenerateSignal(qf_test::SignalKind::kTwoTones, 48000, 96000));
}

// A small tmpfs mounted for one test (as root); `mounted()` false where that is not allowed.
class SmallDisk {
 public:
  SmallDisk(const std::string& dir, const char* options) : dir_(dir) {
    std::filesystem::create_directory(dir_);
    mounted_ = ::mount("tmpfs", dir_.c_str(), "tmpfs", 0, options) == 0;
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }

 private:
  std::string dir_;
  bool mounted_ = false;
};

struct RefusedCase {
  const char* name;
  // The output path, made from the scratch folder.
  std::string (*output)(const std::string& scratch);
  const char* message;
};
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

const RefusedCase kRefusedCases[] = {
    {"MissingFolder", [](const std::string& s) { return s + "/no/such/folder/take.mp2"; },
     "No such file or directory"},
    {"NameLongerThanTheSystemAllows",
     [](const std::string& s) { return s + "/" + std::string(300, 'n') + ".mp2"; },
     "File name too long"},
    {"PathLongerThanTheSystemAllows",
     [](const std::string& s) {
       std::string path = s;
       while (path.size() < 5000) path += "/" + std::string(200, 'p');
       return path + "/take.mp2";
     },
     "File name too long"},
};

class RefusedOutput : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedOutput, EndsWithTheReasonAndNoFile) {
  qf_test::ScratchDir dir;
  const std::string output = GetParam().output(dir.path());
  for (const char* mode : {"mpeg", "wav48"}) {
    HostOnPipe host(dir.path(), {"-q", "--mode", mode, "-o", output});
    ASSERT_TRUE(host.started());
    host.Write(Input());
    host.CloseInput();
    EXPECT_EQ(host.Wait(), 1) << mode;
    EXPECT_NE(host.err().find("cannot create the output"), std::string::npos) << host.err();
    EXPECT_NE(host.err().find(GetParam().message), std::string::npos) << host.err();
  }
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    if (entry.path().filename().string().rfind("host-err-", 0) != 0) ++files;
  }
  EXPECT_EQ(files, 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedOutput, ::testing::ValuesIn(kRefusedCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(ReadOnlyFolder, IsRefusedWithTheReason) {
  qf_test::ScratchDir dir;
  SmallDisk disk(dir.File("ro"), "size=64k,mode=0777");
  if (!disk.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here (needs root)";
  ASSERT_EQ(::mount("tmpfs", dir.File("ro").c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr), 0);
  HostOnPipe host(dir.path(), {"-q", "-o", dir.File("ro/take.mp2")});
  host.Write(Input());
  host.CloseInput();
  EXPECT_EQ(host.Wait(), 1);
  EXPECT_NE(host.err().find("Read-only file system"), std::string::npos) << host.err();
  EXPECT_FALSE(FileExists(dir.File("ro/take.mpa")));
}

// A 48 KiB disk that fills while a 2 s capture (about 56 KiB of MPEG, 375 KiB of WAV) and its
// log are written: the host says so with the system's reason, and the file ends with its last
// whole frame or pair, as the same capture with room has them.
class FullDisk : public ::testing::TestWithParam<const char*> {};

TEST_P(FullDisk, HostEndsTheFileAtItsLastWholeFrameOrPair) {
  const std::string mode = GetParam();
  const std::string extension = mode == "mpeg" ? ".mpa" : ".wav";
  qf_test::ScratchDir dir;
  SmallDisk disk(dir.File("small"), "size=48k");
  if (!disk.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here (needs root)";
  HostOnPipe whole(dir.path(), {"-q", "--mode", mode, "-o", dir.File("whole.mp2")});
  ASSERT_TRUE(whole.Write(Input()));
  whole.CloseInput();
  ASSERT_EQ(whole.Wait(), 0) << whole.err();
  const std::string reference = ReadFile(dir.File("whole" + extension));

  HostOnPipe host(dir.path(), {"-q", "--mode", mode, "--log", dir.File("small/take.log"), "-o",
                               dir.File("small/take.mp2")});
  host.Write(Input());
  host.CloseInput();
  EXPECT_EQ(host.Wait(), 1);
  EXPECT_NE(host.err().find("writing '" + dir.File("small/take" + extension) + "' failed after "),
            std::string::npos)
      << host.err();
  EXPECT_NE(host.err().find("No space left on device"), std::string::npos) << host.err();
  const std::string file = ReadFile(dir.File("small/take" + extension));
  EXPECT_LT(file.size(), reference.size());
  if (mode == "mpeg") {
    EXPECT_GT(file.size(), 0u);
    EXPECT_EQ(qf_test::ParseMpaStream(file).problem, "");
    EXPECT_EQ(reference.compare(0, file.size(), file), 0);
  } else {
    const qf_test::WavCaptureView view = qf_test::ReadWavCapture(file);
    EXPECT_EQ(view.problem, "");
    EXPECT_GT(view.declaredBytes, 0u);
    EXPECT_EQ(view.declaredBytes, view.sampleBytes);
    EXPECT_EQ(reference.compare(44, view.sampleBytes, file, 44, view.sampleBytes), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, FullDisk, ::testing::Values("mpeg", "wav48"),
                         [](const auto& test) { return std::string(test.param); });

// The folder is removed while the capture writes into it: the file goes with it (the system
// lets an open file be written on), and the host says that it was not written.
TEST(FolderRemovedMidCapture, EndsWithAFailureAndNoCrash) {
  qf_test::ScratchDir dir;
  for (const char* mode : {"mpeg", "wav48"}) {
    const std::string folder = dir.File(std::string("out-") + mode);
    std::filesystem::create_directory(folder);
    HostOnPipe host(dir.path(), {"-q", "--mode", mode, "-o", folder + "/take.mp2"});
    const std::string input = Input();
    ASSERT_TRUE(host.Write(input.substr(0, input.size() / 2)));
    ASSERT_TRUE(WaitForFileSize(folder + (mode[0] == 'm' ? "/take.mpa" : "/take.wav"), 10000, 30))
        << host.err();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    host.Write(input.substr(input.size() / 2));
    host.CloseInput();
    EXPECT_EQ(host.Wait(), 1) << mode;
    EXPECT_NE(host.err().find("failed"), std::string::npos) << host.err();
    EXPECT_NE(host.err().find("folder removed?"), std::string::npos) << host.err();
    EXPECT_EQ(host.err().find("disk full"), std::string::npos) << host.err();
  }
}

// Raw input cut inside its last pair: the capture holds the whole pairs, the run fails.
TEST(InputEndingMidSample, KeepsTheWholePairsAndFails) {
  qf_test::ScratchDir dir;
  const std::string input = Input();
  for (std::size_t extra : {1u, 2u, 3u}) {
    HostOnPipe host(dir.path(), {"-q", "--mode", "wav48", "-o", dir.File("cut.wav")});
    ASSERT_TRUE(host.Write(input + std::string(extra, '\x7F')));
    host.CloseInput();
    EXPECT_EQ(host.Wait(), 1) << extra;
    EXPECT_NE(host.err().find("incomplete pair (" + std::to_string(extra) +
                              (extra == 1 ? " byte)" : " bytes)")),
              std::string::npos)
        << host.err();
    EXPECT_EQ(WholeWav48Problems(dir.File("cut.wav"), input), "") << extra;
  }
}

}  // namespace

}  // namespace stress_test

}  // namespace quillfen
