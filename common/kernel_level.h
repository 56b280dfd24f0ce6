// The vector instruction level of the stage kernels: what the processor has, read once per
// process, capped by the QUILLFEN_KERNELS environment variable.
//
// The filterbank, the quantizer, the model's transform, spreading and prediction, and the
// converter each carry a baseline build of their inner loops and, where the build has them
// (the CMake option QUILLFEN_VECTOR_KERNELS), builds for wider vector instruction sets. Every
// build computes the same bits; a stage runs the fastest one at or below ActiveKernelLevel().
// A level can be forced lower, for tests that check every level's stream against the others'
// bytes on one machine and for a processor whose wider units are faulty:
//
//   QUILLFEN_KERNELS=sse2|avx|avx2|avx512
//
// caps the level; it never raises it above what the processor and the system have. An unknown
// value is reported on standard error and leaves the level at the processor's.
#ifndef QUILLFEN_COMMON_KERNEL_LEVEL_H_
#define QUILLFEN_COMMON_KERNEL_LEVEL_H_

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quillfen {

// Each level includes those below it. kSse2 is the baseline that every build runs (both x86
// builds require SSE2; elsewhere it stands for the portable loops).
enum class KernelLevel : std::uint8_t { kSse2, kAvx, kAvx2, kAvx512 };

inline constexpr KernelLevel kKernelLevels[] = {KernelLevel::kSse2, KernelLevel::kAvx,
                                                KernelLevel::kAvx2, KernelLevel::kAvx512};

// The features the levels need, each true only where the processor has the instructions and
// the system saves the registers they use (the YMM state for AVX and AVX2, the opmask and ZMM
// state for AVX-512). All false on processors other than x86.
struct ProcessorFeatures {
  bool avx = false;
  bool avx2 = false;
  bool avx512f = false;
  bool avx512vl = false;
};

// This machine's features, read on the first call (thread-safe) and kept for the process.
const ProcessorFeatures& ReadProcessorFeatures();

// The highest level whose features are all present: kAvx needs avx; kAvx2 avx and avx2;
// kAvx512 those and avx512f and avx512vl.
KernelLevel HighestKernelLevel(const ProcessorFeatures& features);

// "sse2", "avx", "avx2" or "avx512".
const char* KernelLevelName(KernelLevel level);

// The level named exactly (lower case, as KernelLevelName spells it); nothing for any other text.
std::optional<KernelLevel> ParseKernelLevel(std::string_view name);

// The level a process runs at, given the highest its processor has and the value of
// QUILLFEN_KERNELS (null or empty when it is not set): the request when it is at or below the
// processor's, the processor's when it is above. An unknown request leaves the processor's
// level and sets `message` to one line (ending in a newline) that says so; otherwise `message`
// is empty.
struct KernelLevelChoice {
  KernelLevel level;
  std::string message;
};
KernelLevelChoice ChooseKernelLevel(KernelLevel processor, const char* request);

// The level of this process: ChooseKernelLevel for this machine's features and the
// environment's QUILLFEN_KERNELS, decided on the first call (thread-safe; any message goes to
// standard error then) and the same for the rest of the process.
KernelLevel ActiveKernelLevel();

// A stage's builds, each a struct with a member `level` (the lowest level that runs it), listed
// in ascending level with the first at kSse2: the last of them at or below `level`.
template <typename Build>
const Build& PickKernelBuild(std::span<const Build> builds, KernelLevel level) {
  const Build* chosen = &builds.front();
  for (const Build& build : builds) {
    if (build.level <= level) chosen = &build;
  }
  return *chosen;
}

}  // namespace quillfen

#endif  // QUILLFEN_COMMON_KERNEL_LEVEL_H_
