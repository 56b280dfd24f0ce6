// Bit rates and sampling frequencies of MPEG-1 Audio Layer II.
//
// Origin: ISO/IEC 11172-3, 2.4.2.3 (bitrate_index, Layer II column; sampling_frequency).
#include "encoder/bitrate_tables.h"

namespace quillfen {

// Index 0 is the free format and 15 is forbidden; neither gives a frame size.
const std::int32_t kLayer2BitrateKbps[16] = {0,   32,  48,  56,  64,  80,  96,  112,
                                             128, 160, 192, 224, 256, 320, 384, 0};

// Index 3 is reserved.
const double kSamplingFrequencyKhz[4] = {44.1, 48.0, 32.0, 0.0};

}  // namespace quillfen
