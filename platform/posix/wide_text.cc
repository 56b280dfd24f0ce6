/*
 * Converts between wide text and UTF-8, one code point at a time, with the same scalar value test
 * in both directions. Each function clears its output, appends as it goes and stops at the first
 * bad input, so a failure can leave a converted prefix behind. Empty input succeeds with an empty
 * result.
 */
#include "platform/posix/wide_text.h"

namespace quillfen::standin {

namespace {

bool IsScalar(char32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

}  // namespace

bool ToUtf8(std::wstring_view text, std::string* narrow) {
  narrow->clear();
  for (const wchar_t unit : text) {
    const auto c = static_cast<char32_t>(unit);
    if (!IsScalar(c)) return false;
    if (c < 0x80) {
      narrow->push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      // The lead byte takes the bits above the low six: U+00E9 gives 0xC3, then 0xA9.
      narrow->push_back(static_cast<char>(0xC0 | (c >> 6)));
      narrow->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      narrow->push_back(static_cast<char>(0xE0 | (c >> 12)));
      narrow->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      narrow->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      narrow->push_back(static_cast<char>(0xF0 | (c >> 18)));
      narrow->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      narrow->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      narrow->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return true;
}

bool FromUtf8(std::string_view text, std::wstring* wide) {
  wide->clear();
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    char32_t c = 0;
    char32_t smallest = 0;  // below it the form is overlong
    if (lead < 0x80) {
      length = 1;
      c = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      length = 2;
      c = lead & 0x1Fu;
      smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3;
      c = lead & 0x0Fu;
      smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4;
      c = lead & 0x07u;
      smallest = 0x10000;
    } else {
      // A continuation byte in lead position (0x80 to 0xBF) or a lead from 0xF8 up lands here.
      return false;
    }
    // `i` is below the size here, so the subtraction cannot wrap, and the check keeps text[i + k]
    // in bounds.
    if (text.size() - i < length) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      c = (c << 6) | (next & 0x3Fu);
    }
    // Runs on the assembled value: C0 80 decodes to 0, below 0x80, and ED A0 80 to the surrogate
    // 0xD800; both are refused.
    if (c < smallest || !IsScalar(c)) return false;
    wide->push_back(static_cast<wchar_t>(c));
    i += length;
  }
  return true;
}

}  // namespace quillfen::standin
