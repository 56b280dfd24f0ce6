// SinCos through the C library's joint sine-cosine (a GNU extension of <math.h>), which runs the
// same argument reduction and polynomials as its sin and cos and so returns the same bits at
// about two thirds of the cost of two calls.
#include <math.h>

#include "psycho/sin_cos.h"

namespace quillfen {

void SinCos(double x, double* s, double* c) { ::sincos(x, s, c); }

}  // namespace quillfen
