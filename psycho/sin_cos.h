// SinCos: the sine and cosine of one angle, bit for bit std::sin(x) and std::cos(x).
//
// Where the C library computes both in one call with the very code of its sin and cos (GNU libc:
// psycho/CMakeLists.txt picks sin_cos_joint.cc, and a test compares the bits), that call is used;
// elsewhere the two functions are called separately (sin_cos_separate.cc).
#ifndef QUILLFEN_PSYCHO_SIN_COS_H_
#define QUILLFEN_PSYCHO_SIN_COS_H_

namespace quillfen {

// x: any finite angle in radians. Writes sin(x) to *s and cos(x) to *c.
void SinCos(double x, double* s, double* c);

}  // namespace quillfen

#endif  // QUILLFEN_PSYCHO_SIN_COS_H_
