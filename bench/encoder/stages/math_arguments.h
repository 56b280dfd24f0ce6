// The model's arguments of the C library's log and exp, as the stage timer collects them, and
// how many calls it made.
#ifndef QUILLFEN_BENCH_ENCODER_STAGES_MATH_ARGUMENTS_H_
#define QUILLFEN_BENCH_ENCODER_STAGES_MATH_ARGUMENTS_H_

#include <cstdint>
#include <vector>

namespace quillfen {

// In the order the model makes them.
struct ArgumentLog {
  std::vector<double> unpredictability;  // log(cb), 0.05 < cb < 0.5
  std::vector<double> masking;           // exp(-0.2302585093 q)
  std::vector<double> ratio;             // log(energy / threshold)
};

struct MathCalls {
  std::uint64_t log = 0;
  std::uint64_t exp = 0;
};

}  // namespace quillfen

#endif  // QUILLFEN_BENCH_ENCODER_STAGES_MATH_ARGUMENTS_H_
