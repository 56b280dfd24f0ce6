#include "psycho/sin_cos.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace quillfen {

namespace {

// The library's own sin and cos, called through pointers so that the compiler cannot fuse the
// two calls into the joint one under test.
double (*volatile library_sin)(double) = ::sin;
double (*volatile library_cos)(double) = ::cos;

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The analysis feeds SinCos phases in [-pi, pi] and predicted phases in [-3 pi, 3 pi]; the
// sweep covers those, the points where argument reduction changes path, and signed zeros.
TEST(SinCos, SameBitsAsSeparateCalls) {
  std::vector<double> angles = {0.0,
                                -0.0,
                                1e-300,
                                -1e-300,
                                1e-8,
                                0.785398163397448,
                                3.14159265358979,
                                -3.141592653589793,
                                1e6,
                                -12345.678};
  for (int i = -200000; i <= 200000; ++i) angles.push_back(i * (3.0 * 3.141592653589793 / 200000));
  for (int i = 0; i < 2000; ++i) angles.push_back(std::ldexp(1.0 + i / 2000.0, i % 40 - 30));
  for (double x : angles) {
    double s;
    double c;
    SinCos(x, &s, &c);
    ASSERT_TRUE(SameBits(s, library_sin(x))) << x;
    ASSERT_TRUE(SameBits(c, library_cos(x))) << x;
  }
}

}  // namespace

}  // namespace quillfen
