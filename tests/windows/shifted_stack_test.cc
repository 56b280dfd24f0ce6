// The filter's streaming path on stacks of every alignment the platform's calls allow: the
// source's streaming thread runs the graph (and so the filter's converter, model, filterbank
// and quantizer) with its stack pointer at each of StackShifts() below a 64-byte boundary, and
// every capture is byte for byte the one made on the thread's own stack. An aligned move of a
// spilled or local 32- or 64-byte vector faults on some of these shifts. The kernels are those
// of the process's level: run-wine-tests.sh runs this at every level (QUILLFEN_KERNELS), and
// compares the hosts' captures at every level with the native build's.
#include "tests/windows/shifted_stack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/windows/quillfen_chain.h"
#include "tests/windows/wine_test_files.h"

namespace quillfen {

namespace wine_test {

namespace {

constexpr DWORD kRate = 48000;
constexpr int kBitrateIndex224 = 11;

// A second of two voices of decaying harmonics over a little noise, different on each side:
// every subband and partition of the model has something to do. Both captures compared take
// the same samples, so the C library's last bits do not matter.
std::vector<BYTE> MusicLikePcm() {
  std::vector<BYTE> bytes;
  std::uint32_t noise = 12345;
  const double kPi = 3.14159265358979323846;
  for (DWORD i = 0; i < kRate; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double note = (i / 12000) % 2 == 0 ? 220.0 : 329.63;
    const double decay = std::exp(-4.0 * std::fmod(t, 0.25));
    double left = 0.0;
    double right = 0.0;
    for (int h = 1; h <= 6; ++h) {
      left += decay * std::sin(2.0 * kPi * note * h * t) / (2.0 * h);
      right += decay * std::sin(2.0 * kPi * 1.5 * note * h * t + h) / (2.5 * h);
    }
    for (double* side : {&left, &right}) {
      noise = noise * 1664525u + 1013904223u;
      *side += (static_cast<double>(noise >> 8) / 16777216.0 - 0.5) * 0.02;
      const auto sample = static_cast<std::int16_t>(std::lround(*side * 20000.0));
      bytes.push_back(static_cast<BYTE>(sample & 0xFF));
      bytes.push_back(static_cast<BYTE>((sample >> 8) & 0xFF));
    }
  }
  return bytes;
}

// The MPEG capture (224 kbit/s) of `sent` through a chain whose streaming thread runs under
// `runStream` (or on its own stack when that is empty); empty when any step failed.
std::string CaptureMpeg(PcmSourceConfig sent, const ScratchFolder& folder, const std::string& name,
                        std::function<void(const std::function<void()>&)> runStream) {
  sent.runStream = std::move(runStream);
  QuillfenChain chain(sent);
  EXPECT_EQ(chain.Built(), S_OK);
  std::vector<char> path = folder.PathBuffer(name + ".mp2");
  EXPECT_EQ(chain.Command(ControlCommand::kSetAudioMode, 0, 0), S_OK);
  EXPECT_EQ(chain.Command(ControlCommand::kSetBitrate, 0, kBitrateIndex224), S_OK);
  EXPECT_EQ(chain.StartCapture(path), S_OK);
  EXPECT_EQ(chain.Graph().Run(), S_OK);
  EXPECT_EQ(chain.WaitUntilStreamed(), S_OK) << chain.Progress();
  EXPECT_EQ(chain.Graph().Stop(), S_OK);
  EXPECT_EQ(chain.StopCapture(), S_OK);
  return ReadWholeFile(std::string(path.data()));
}

// The test below means something only if the shifts move the stack: a local of the body lies at
// a different distance from a 64-byte boundary under each.
TEST(ShiftedStackTest, EachShiftPutsTheBodysFrameAtItsOwnDistance) {
  std::vector<std::uintptr_t> distances;
  for (std::size_t shift : StackShifts()) {
    CallOnShiftedStack(shift, [&distances] {
      volatile char local = 0;
      distances.push_back(reinterpret_cast<std::uintptr_t>(&local) % 64);
    });
  }
  std::vector<std::uintptr_t> sorted = distances;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end())
      << ::testing::PrintToString(distances);
}

TEST(ShiftedStackTest, EveryShiftEncodesTheBytesOfTheThreadsOwnStack) {
  ScratchFolder folder;
  ASSERT_FALSE(folder.Path().empty());
  PcmSourceConfig sent;
  sent.type = PcmMediaType(PcmWaveFormat(kRate, 2, 16));
  sent.data = MusicLikePcm();
  sent.bufferBytes = 3840;
  sent.deliverWhilePaused = true;

  const std::string reference = CaptureMpeg(sent, folder, "own-stack", nullptr);
  // 48000 pairs make 38 frames of 1152 converted samples; at 224 kbit/s a frame has 731 or
  // 732 bytes.
  ASSERT_GT(reference.size(), 38u * 731u);
  for (std::size_t shift : StackShifts()) {
    SCOPED_TRACE("stack " + std::to_string(shift) + " bytes below a 64-byte boundary");
    const std::string shifted = CaptureMpeg(
        sent, folder, "shifted-" + std::to_string(shift),
        [shift](const std::function<void()>& stream) { CallOnShiftedStack(shift, stream); });
    EXPECT_TRUE(shifted == reference) << shifted.size() << " bytes against " << reference.size();
  }
}

}  // namespace

}  // namespace wine_test

}  // namespace quillfen
