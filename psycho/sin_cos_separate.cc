// SinCos as two separate calls, for C libraries whose joint sine-cosine (if any) is not known to
// return the bits of sin and cos.
#include <cmath>

#include "psycho/sin_cos.h"

namespace quillfen {

void SinCos(double x, double* s, double* c) {
  *s = std::sin(x);
  *c = std::cos(x);
}

}  // namespace quillfen
