// The seconds that log messages print for a time in 100-ns units.
#ifndef QUILLFEN_COMMON_LOG_TIME_H_
#define QUILLFEN_COMMON_LOG_TIME_H_

#include <cstdint>

namespace quillfen {

// The time `t100ns` as the messages print it with "%f": the value divided by 10000 with the
// quotient truncated toward zero (whole milliseconds), times 0.001 held in single precision,
// the product formed in single precision. 1.5 s (15000000) gives 1.50000007..., printed as
// 1.500000.
double LogSeconds(std::int64_t t100ns);

}  // namespace quillfen

#endif  // QUILLFEN_COMMON_LOG_TIME_H_
