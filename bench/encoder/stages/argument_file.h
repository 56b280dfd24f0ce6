// The file of the model's log and exp arguments that the stage timer writes (encode --args)
// and reads (math), and of the results that the math mode writes (math --results): three
// sections of IEEE doubles, in the order of ArgumentLog, each a little-endian 64-bit count and
// then that many 8-byte values in the machine's order (both builds run on x86).
//
//   "QFMATH1\n", count, values (unpredictability), count, values (masking), count, values (ratio)
#ifndef QUILLFEN_BENCH_ENCODER_STAGES_ARGUMENT_FILE_H_
#define QUILLFEN_BENCH_ENCODER_STAGES_ARGUMENT_FILE_H_

#include <string>

#include "bench/encoder/stages/math_arguments.h"

namespace quillfen {

// False, with the reason on standard error, when the file cannot be written or read whole.
bool WriteArgumentFile(const std::string& path, const ArgumentLog& values);
bool ReadArgumentFile(const std::string& path, ArgumentLog& values);

}  // namespace quillfen

#endif  // QUILLFEN_BENCH_ENCODER_STAGES_ARGUMENT_FILE_H_
