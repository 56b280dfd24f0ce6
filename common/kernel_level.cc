#include "common/kernel_level.h"

#include <cstdio>
#include <cstdlib>

namespace quillfen {

namespace {

ProcessorFeatures ReadFeatures() {
  ProcessorFeatures f;
#if defined(__x86_64__) || defined(__i386__)
  // The compiler's own reader: cpuid for the instructions, and xgetbv for the registers the
  // system saves, so that a feature the system leaves disabled reads as absent. The call to
  // __builtin_cpu_init makes this safe before the library's own initialisation has run.
  __builtin_cpu_init();
  f.avx = __builtin_cpu_supports("avx");
  f.avx2 = __builtin_cpu_supports("avx2");
  f.avx512f = __builtin_cpu_supports("avx512f");
  f.avx512vl = __builtin_cpu_supports("avx512vl");
#endif
  return f;
}

// The request as it may be shown on one line: anything but printable ASCII becomes '?'.
std::string Printable(const char* text) {
  std::string shown;
  for (const char* p = text; *p != '\0'; ++p) shown += (*p >= 0x20 && *p < 0x7f) ? *p : '?';
  return shown;
}

}  // namespace

const ProcessorFeatures& ReadProcessorFeatures() {
  static const ProcessorFeatures features = ReadFeatures();
  return features;
}

KernelLevel HighestKernelLevel(const ProcessorFeatures& f) {
  if (!f.avx) return KernelLevel::kSse2;
  if (!f.avx2) return KernelLevel::kAvx;
  if (!f.avx512f || !f.avx512vl) return KernelLevel::kAvx2;
  return KernelLevel::kAvx512;
}

const char* KernelLevelName(KernelLevel level) {
  switch (level) {
    case KernelLevel::kSse2:
      return "sse2";
    case KernelLevel::kAvx:
      return "avx";
    case KernelLevel::kAvx2:
      return "avx2";
    case KernelLevel::kAvx512:
      return "avx512";
  }
  return "sse2";
}

std::optional<KernelLevel> ParseKernelLevel(std::string_view name) {
  for (KernelLevel level : kKernelLevels) {
    if (name == KernelLevelName(level)) return level;
  }
  return std::nullopt;
}

KernelLevelChoice ChooseKernelLevel(KernelLevel processor, const char* request) {
  if (request == nullptr || *request == '\0') return {processor, ""};
  const std::optional<KernelLevel> asked = ParseKernelLevel(request);
  if (!asked) {
    return {processor, "QUILLFEN_KERNELS=\"" + Printable(request) +
                           "\" is not one of sse2, avx, avx2, avx512: the level stays at " +
                           KernelLevelName(processor) + ", the highest this processor has\n"};
  }
  return {*asked < processor ? *asked : processor, ""};
}

KernelLevel ActiveKernelLevel() {
  static const KernelLevel level = [] {
    const KernelLevelChoice choice = ChooseKernelLevel(HighestKernelLevel(ReadProcessorFeatures()),
                                                       std::getenv("QUILLFEN_KERNELS"));
    if (!choice.message.empty()) std::fputs(choice.message.c_str(), stderr);
    return choice.level;
  }();
  return level;
}

}  // namespace quillfen
