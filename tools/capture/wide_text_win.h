// UTF-8 and UTF-16, as the Windows build of the host converts them: its paths and texts are
// UTF-8, the system's calls take UTF-16. For the Windows build's sources only.
#ifndef QUILLFEN_TOOLS_CAPTURE_WIDE_TEXT_WIN_H_
#define QUILLFEN_TOOLS_CAPTURE_WIDE_TEXT_WIN_H_

#include <string>

namespace quillfen {

// `text` (UTF-8) in UTF-16; a byte that is no part of UTF-8 becomes U+FFFD.
std::wstring WidenUtf8(const std::string& text);

// `text` (UTF-16) in UTF-8; a lone surrogate becomes U+FFFD.
std::string NarrowToUtf8(const std::wstring& text);

}  // namespace quillfen

#endif  // QUILLFEN_TOOLS_CAPTURE_WIDE_TEXT_WIN_H_
