/*
 * Formats an HRESULT as unsigned, fixed-width hex for messages: E_FAIL, negative as a number,
 * gives 0x80004005.
 */
#include "tools/capture/hresult_text.h"

#include <cstdint>
#include <cstdio>

namespace quillfen {

std::string HresultText(HRESULT hr) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(static_cast<std::uint32_t>(hr)));
  return code;
}

}  // namespace quillfen
