#include "common/log_time.h"

namespace quillfen {

double LogSeconds(std::int64_t t100ns) {
  const std::int64_t milliseconds = t100ns / 10000;  // C++ division truncates toward zero
  const float seconds = static_cast<float>(milliseconds) * 0.001f;
  return static_cast<double>(seconds);
}

}  // namespace quillfen
