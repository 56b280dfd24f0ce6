// The stage timer's math mode: the C library's log and exp, as the build links them, timed on
// the model's own arguments (a file that "encode --args" wrote), and their results written for
// a comparison across builds (crt_math_compare).
#ifndef QUILLFEN_BENCH_ENCODER_STAGES_CRT_MATH_TIMER_H_
#define QUILLFEN_BENCH_ENCODER_STAGES_CRT_MATH_TIMER_H_

#include <string>

namespace quillfen {

// Reads `argsPath`, times each section `reps` times (the fastest repetition counts) with the
// x87 precision set to `x87Bits` first (53 or 64; 0 leaves the control word as it is), prints
// nanoseconds per call, and writes the results to `resultsPath` unless it is empty. Returns the
// exit status.
int RunMathMode(const std::string& argsPath, const std::string& resultsPath, int reps, int x87Bits);

}  // namespace quillfen

#endif  // QUILLFEN_BENCH_ENCODER_STAGES_CRT_MATH_TIMER_H_
