// The stand-in's 8-bit code page, UTF-8, and its conversions to and from wide text.
//
// Wide text here is the compiler's wchar_t, one Unicode code point per unit (UTF-32); 8-bit
// text is UTF-8, as Linux file names are. Every code point has an 8-bit form, so the stand-in's
// 8-bit ("A") calls lose nothing; 8-bit text that is not UTF-8 has no wide form. The stand-in's
// own, and the POSIX side's of files the tree names in wide text (capture's output file
// system); elsewhere the tree writes to the Windows API's names.
#ifndef QUILLFEN_PLATFORM_POSIX_WIDE_TEXT_H_
#define QUILLFEN_PLATFORM_POSIX_WIDE_TEXT_H_

#include <string>
#include <string_view>

namespace quillfen::standin {

// `text` as UTF-8, null units included. False, with *narrow unspecified, when a unit is not a
// Unicode scalar value (a surrogate or beyond U+10FFFF).
bool ToUtf8(std::wstring_view text, std::string* narrow);

// UTF-8 `text` as code points, null bytes included. False, with *wide unspecified, when `text`
// is not well-formed UTF-8 (a stray or missing continuation byte, an overlong form, a
// surrogate, a code point beyond U+10FFFF).
bool FromUtf8(std::string_view text, std::wstring* wide);

}  // namespace quillfen::standin

#endif  // QUILLFEN_PLATFORM_POSIX_WIDE_TEXT_H_
