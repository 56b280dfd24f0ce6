// CycleClock: the processor's time-stamp counter, read without the system (so that a reading
// costs the same natively and under Wine), and its rate measured against the steady clock.
#ifndef QUILLFEN_BENCH_ENCODER_STAGES_CYCLE_CLOCK_H_
#define QUILLFEN_BENCH_ENCODER_STAGES_CYCLE_CLOCK_H_

#include <chrono>
#include <cstdint>

#if defined(__i386__) || defined(__x86_64__)
#include <x86intrin.h>
#endif

namespace quillfen {

// Counter ticks: the time-stamp counter on x86 (constant rate on the processors we measure
// on), nanoseconds of the steady clock elsewhere.
inline std::uint64_t CycleCount() {
#if defined(__i386__) || defined(__x86_64__)
  return __rdtsc();
#else
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
#endif
}

// Counts the ticks of CycleCount between its construction and Rate(), and the nanoseconds of
// the steady clock over the same span: Rate() is ticks per nanosecond.
class CycleRate {
 public:
  CycleRate() : ticks_(CycleCount()), start_(std::chrono::steady_clock::now()) {}
  double Rate() const {
    const std::uint64_t ticks = CycleCount() - ticks_;
    const double ns =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start_).count();
    return ns > 0.0 ? static_cast<double>(ticks) / ns : 1.0;
  }

 private:
  std::uint64_t ticks_;
  std::chrono::steady_clock::time_point start_;
};

}  // namespace quillfen

#endif  // QUILLFEN_BENCH_ENCODER_STAGES_CYCLE_CLOCK_H_
