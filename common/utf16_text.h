// UTF-16 text to and from the compiler's wide strings, whose units are UTF-16 on Windows and
// Unicode code points (UTF-32) elsewhere; what a file name saved by one build is for the other.
#ifndef QUILLFEN_COMMON_UTF16_TEXT_H_
#define QUILLFEN_COMMON_UTF16_TEXT_H_

#include <string>
#include <string_view>

namespace quillfen {

// `wide` as UTF-16 units. Where wide units are UTF-16 already they are copied as they are, a
// lone surrogate included (Windows allows one in a file name); elsewhere each code point
// becomes one unit or a surrogate pair, and false (with *units unspecified) means a code point
// that is not a Unicode scalar value.
bool ToUtf16(std::wstring_view wide, std::u16string* units);

// The reverse: UTF-16 `units` as wide text. Where wide units are code points, false (with *wide
// unspecified) for a lone surrogate, which names no code point.
bool FromUtf16(std::u16string_view units, std::wstring* wide);

}  // namespace quillfen

#endif  // QUILLFEN_COMMON_UTF16_TEXT_H_
