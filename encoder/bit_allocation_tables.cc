// Signal-to-noise ratios of the Layer II quantizers.
//
// Origin: ISO/IEC 11172-3 Annex C (Layer II bit allocation), the signal-to-noise ratio in dB
// of each number of quantization steps, preceded by 0.00 for a subband with nothing
// transmitted. Index q + 1 belongs to quantization class q.
#include "encoder/internal/bit_allocation.h"

namespace quillfen {

const double kSnrTable[18] = {
    0.00,   // nothing transmitted
    7.00,   // 3 steps
    11.00,  // 5
    16.00,  // 7
    20.84,  // 9
    25.28,  // 15
    31.59,  // 31
    37.75,  // 63
    43.84,  // 127
    49.89,  // 255
    55.93,  // 511
    61.96,  // 1023
    67.98,  // 2047
    74.01,  // 4095
    80.03,  // 8191
    86.05,  // 16383
    92.01,  // 32767
    98.01,  // 65535
};

}  // namespace quillfen
