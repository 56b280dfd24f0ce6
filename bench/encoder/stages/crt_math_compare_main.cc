// Compares the results of log and exp that different C libraries gave on the same arguments
// (files of "stage_timer math --results"), with each other and with the correctly rounded
// result (MPFR, round to nearest), and makes random arguments over the model's whole domain.
//
//   crt_math_compare ARGS NAME=RESULTS [NAME=RESULTS...]
//   crt_math_compare --random OUT COUNT SEED
//
// The first form prints, per section of ARGS (log of cb, exp of the masking exponent, log of
// the ratios) and per results file: how many results are not the correctly rounded one, the
// largest error in units in the last place, and how many differ from the first file's, with
// the first few arguments where they do.
//
// --random writes COUNT arguments per section, drawn uniformly over the bit patterns of each
// domain the model can reach: cb strictly between the clamps 0.05 and 0.5; the exponent
// -0.2302585093 q for every q that the partitions' tmn, the noise level 5.5 dB and their
// minimum ratios allow (from the model's tables at 44.1 kHz); and the ratio e / threshold over
// every positive finite double, with 0, the smallest subnormal and +inf among them.
#include <mpfr.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/encoder/stages/argument_file.h"
#include "psycho/masking_level.h"
#include "psycho/psycho_tables.h"

namespace quillfen {

namespace {

std::uint64_t Bits(double x) {
  std::uint64_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}
double FromBits(std::uint64_t b) {
  double x;
  std::memcpy(&x, &b, sizeof x);
  return x;
}

// The correctly rounded log or exp of x, as a double.
double Correct(bool isLog, double x) {
  mpfr_t v;
  mpfr_init2(v, 53);
  mpfr_set_d(v, x, MPFR_RNDN);
  if (isLog) {
    mpfr_log(v, v, MPFR_RNDN);
  } else {
    mpfr_exp(v, v, MPFR_RNDN);
  }
  const double r = mpfr_get_d(v, MPFR_RNDN);
  mpfr_clear(v);
  return r;
}

// Distance in representable doubles between two finite results of the same sign.
std::uint64_t UlpDistance(double a, double b) {
  if (Bits(a) == Bits(b)) return 0;
  if (std::isnan(a) || std::isnan(b) || std::signbit(a) != std::signbit(b)) return UINT64_MAX;
  const std::uint64_t x = Bits(a) & ~(std::uint64_t{1} << 63);
  const std::uint64_t y = Bits(b) & ~(std::uint64_t{1} << 63);
  return x > y ? x - y : y - x;
}

struct Named {
  std::string name;
  ArgumentLog values;
};

void CompareSection(const char* title, bool isLog, const std::vector<double>& args,
                    const std::vector<Named>& results, std::vector<double> ArgumentLog::*section) {
  const auto [lo, hi] = std::minmax_element(args.begin(), args.end());
  std::printf("%s: %zu arguments, %.17g to %.17g\n", title, args.size(), args.empty() ? 0.0 : *lo,
              args.empty() ? 0.0 : *hi);
  std::vector<double> correct(args.size());
  for (std::size_t i = 0; i < args.size(); ++i) correct[i] = Correct(isLog, args[i]);
  const std::vector<double>& first = results[0].values.*section;
  for (const Named& r : results) {
    const std::vector<double>& v = r.values.*section;
    if (v.size() != args.size()) {
      std::printf("  %-14s has %zu results, not %zu\n", r.name.c_str(), v.size(), args.size());
      continue;
    }
    std::size_t wrong = 0;
    std::size_t differ = 0;
    std::uint64_t worst = 0;
    std::string examples;
    for (std::size_t i = 0; i < v.size(); ++i) {
      const std::uint64_t d = UlpDistance(v[i], correct[i]);
      if (d != 0) ++wrong;
      worst = std::max(worst, d);
      if (Bits(v[i]) != Bits(first[i])) {
        if (++differ <= 3) {
          char text[96];
          std::snprintf(text, sizeof text, " %.17g", args[i]);
          examples += text;
        }
      }
    }
    std::printf(
        "  %-14s not correctly rounded: %zu (%.4f%%), worst %llu ulp; differs from %s: %zu%s%s\n",
        r.name.c_str(), wrong, 100.0 * static_cast<double>(wrong) / static_cast<double>(v.size()),
        static_cast<unsigned long long>(worst), results[0].name.c_str(), differ,
        differ != 0 ? ", at" : "", examples.c_str());
  }
}

// Uniform over the bit patterns of [lo, hi], two doubles of the same sign.
double Between(std::mt19937_64& g, double lo, double hi) {
  std::uint64_t a = Bits(lo);
  std::uint64_t b = Bits(hi);
  if (a > b) std::swap(a, b);
  return FromBits(a + g() % (b - a + 1));
}

int MakeRandom(const char* out, long count, unsigned long seed) {
  const PsychoTables* t = PsychoSetup(44100.0);
  if (t == nullptr || count < 1) return 2;
  // q = tb tmn + 5.5 (1 - tb) for tb in [0, 1], raised to minSnr: within these bounds.
  double qLow = 1e300;
  double qHigh = -1e300;
  for (int i = 0; i < kPsyPartitionCount; ++i) {
    const double lo = std::max(std::min(t->tmn[i], kNoiseMaskingToneDb), t->minSnr[i]);
    const double hi = std::max(std::max(t->tmn[i], kNoiseMaskingToneDb), t->minSnr[i]);
    qLow = std::min(qLow, lo);
    qHigh = std::max(qHigh, hi);
  }
  std::printf("q from %.17g to %.17g dB: exponents %.17g to %.17g\n", qLow, qHigh,
              -0.2302585093 * qHigh, -0.2302585093 * qLow);
  std::mt19937_64 g(seed);
  ArgumentLog a;
  for (long i = 0; i < count; ++i) {
    a.unpredictability.push_back(
        Between(g, std::nextafter(kTonalityLowCb, 1.0), std::nextafter(kTonalityHighCb, 0.0)));
    a.masking.push_back(Between(g, -0.2302585093 * qHigh, -0.2302585093 * qLow));
    a.ratio.push_back(Between(g, FromBits(1), 1.7976931348623157e308));
  }
  a.ratio[0] = 0.0;
  a.ratio[1] = HUGE_VAL;
  return WriteArgumentFile(out, a) ? 0 : 1;
}

}  // namespace

}  // namespace quillfen

int main(int argc, char** argv) {
  using namespace quillfen;
  if (argc == 5 && std::strcmp(argv[1], "--random") == 0) {
    return MakeRandom(argv[2], std::atol(argv[3]), std::strtoul(argv[4], nullptr, 10));
  }
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s ARGS NAME=RESULTS...\n       %s --random OUT COUNT SEED\n",
                 argv[0], argv[0]);
    return 2;
  }
  ArgumentLog args;
  if (!ReadArgumentFile(argv[1], args)) return 1;
  std::vector<Named> results;
  for (int i = 2; i < argc; ++i) {
    const std::string spec = argv[i];
    const std::size_t eq = spec.find('=');
    Named n;
    n.name = eq == std::string::npos ? spec : spec.substr(0, eq);
    if (!ReadArgumentFile(eq == std::string::npos ? spec : spec.substr(eq + 1), n.values)) return 1;
    results.push_back(std::move(n));
  }
  CompareSection("log(cb)", true, args.unpredictability, results, &ArgumentLog::unpredictability);
  CompareSection("exp(-0.2302585093 q)", false, args.masking, results, &ArgumentLog::masking);
  CompareSection("log(e / threshold)", true, args.ratio, results, &ArgumentLog::ratio);
  return 0;
}
