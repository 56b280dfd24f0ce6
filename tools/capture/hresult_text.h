// How the capture host writes an HRESULT in its messages: "0x" and eight upper-case hex digits.
#ifndef QUILLFEN_TOOLS_CAPTURE_HRESULT_TEXT_H_
#define QUILLFEN_TOOLS_CAPTURE_HRESULT_TEXT_H_

#include <string>

#include "platform/platform.h"

namespace quillfen {

std::string HresultText(HRESULT hr);

}  // namespace quillfen

#endif  // QUILLFEN_TOOLS_CAPTURE_HRESULT_TEXT_H_
