/*
 * Times the C library's log and exp over recorded arguments and can save what they returned.
 * Arguments are loaded first and the x87 precision is set before any timing. Each section then
 * runs through one timing template, and tick counts become nanoseconds through a rate measured
 * across all three runs.
 */
#include "bench/encoder/stages/crt_math_timer.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "bench/encoder/stages/argument_file.h"
#include "bench/encoder/stages/cycle_clock.h"
#include "bench/encoder/stages/x87_control.h"

namespace quillfen {

namespace {

// The fastest of `reps` passes of `fn` over `in`, in counter ticks per call; the results of
// the last pass in `out`. The calls are independent of each other, as the model's are.
template <double (*Fn)(double)>
double TicksPerCall(const std::vector<double>& in, std::vector<double>& out, int reps) {
  // Sizing the output here keeps allocation out of the timed loop. reps must be at least 1, or
  // best keeps its starting value.
  out.assign(in.size(), 0.0);
  if (in.empty()) return 0.0;
  std::uint64_t best = UINT64_MAX;
  for (int r = 0; r < reps; ++r) {
    const std::uint64_t t0 = CycleCount();
    for (std::size_t i = 0; i < in.size(); ++i) out[i] = Fn(in[i]);
    const std::uint64_t t = CycleCount() - t0;
    // Interruptions only lengthen a pass, so the minimum is the least disturbed figure.
    if (t < best) best = t;
  }
  return static_cast<double>(best) / static_cast<double>(in.size());
}

// std::log and std::exp are overloaded; these wrappers fix the double version and give the
// template a plain function to take as its argument.
double Log(double x) { return std::log(x); }
double Exp(double x) { return std::exp(x); }

}  // namespace

int RunMathMode(const std::string& argsPath, const std::string& resultsPath, int reps,
                int x87Bits) {
  ArgumentLog args;
  if (!ReadArgumentFile(argsPath, args)) return 1;
  if (x87Bits != 0) SetX87Precision(x87Bits);
  std::printf("x87 control word while timing: 0x%04X\n", X87ControlWord());
  // Starts counting here and is read after the last section, so the rate covers a long span.
  const CycleRate rate;
  ArgumentLog results;
  const double logCb = TicksPerCall<Log>(args.unpredictability, results.unpredictability, reps);
  const double expMask = TicksPerCall<Exp>(args.masking, results.masking, reps);
  const double logRatio = TicksPerCall<Log>(args.ratio, results.ratio, reps);
  // Ticks per nanosecond: 60 ticks per call at a rate of 3 print as 20 ns.
  const double perNs = rate.Rate();
  std::printf("%-28s %10s %12s\n", "call", "arguments", "ns per call");
  std::printf("%-28s %10zu %12.2f\n", "log(cb), masking", args.unpredictability.size(),
              logCb / perNs);
  std::printf("%-28s %10zu %12.2f\n", "exp(-0.23 q), masking", args.masking.size(),
              expMask / perNs);
  std::printf("%-28s %10zu %12.2f\n", "log(e / threshold), ratios", args.ratio.size(),
              logRatio / perNs);
  // Results keep the order of the arguments, so files from different builds can be compared index
  // by index.
  if (!resultsPath.empty() && !WriteArgumentFile(resultsPath, results)) return 1;
  return 0;
}

}  // namespace quillfen
