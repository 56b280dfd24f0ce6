// Layer II quantization coefficients.
//
// Origin: ISO/IEC 11172-3 Annex C (Layer II quantization), the coefficients A = steps / 2^n
// and B = A - 1 of each quantization class, each given to nine decimal places; they are used
// exactly as written (for example 0.999023438, not 1 - 2^-10). The bit counts n are the
// smallest n with 2^n >= steps.
#include "encoder/internal/quantizer.h"

namespace quillfen {

const double kQuantCoefficientA[kQuantClasses] = {
    0.750000000,  //  0: 3
    0.625000000,  //  1: 5
    0.875000000,  //  2: 7
    0.562500000,  //  3: 9
    0.937500000,  //  4: 15
    0.968750000,  //  5: 31
    0.984375000,  //  6: 63
    0.992187500,  //  7: 127
    0.996093750,  //  8: 255
    0.998046875,  //  9: 511
    0.999023438,  // 10: 1023
    0.999511719,  // 11: 2047
    0.999755859,  // 12: 4095
    0.999877930,  // 13: 8191
    0.999938965,  // 14: 16383
    0.999969482,  // 15: 32767
    0.999984741,  // 16: 65535
};

const double kQuantCoefficientB[kQuantClasses] = {
    -0.250000000,  //  0: 3
    -0.375000000,  //  1: 5
    -0.125000000,  //  2: 7
    -0.437500000,  //  3: 9
    -0.062500000,  //  4: 15
    -0.031250000,  //  5: 31
    -0.015625000,  //  6: 63
    -0.007812500,  //  7: 127
    -0.003906250,  //  8: 255
    -0.001953125,  //  9: 511
    -0.000976563,  // 10: 1023
    -0.000488281,  // 11: 2047
    -0.000244141,  // 12: 4095
    -0.000122070,  // 13: 8191
    -0.000061035,  // 14: 16383
    -0.000030518,  // 15: 32767
    -0.000015259,  // 16: 65535
};

const std::int32_t kQuantCodeBits[kQuantClasses] = {2, 3,  3,  4,  4,  5,  6,  7, 8,
                                                    9, 10, 11, 12, 13, 14, 15, 16};

}  // namespace quillfen
