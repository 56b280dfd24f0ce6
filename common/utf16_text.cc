/*
 * Converts text between wchar_t strings and UTF-16: 16-bit wchar_t units are copied unchecked,
 * unpaired surrogates included, while wider ones are validated and split into or joined from
 * surrogate pairs.
 */
#include "common/utf16_text.h"

#include <cstdint>

namespace quillfen {

namespace {

constexpr bool kWideIsUtf16 = sizeof(wchar_t) == 2;

bool IsSurrogate(std::uint32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

}  // namespace

// A false return leaves the units converted before the bad one in `units`.
bool ToUtf16(std::wstring_view wide, std::u16string* units) {
  units->clear();
  units->reserve(wide.size());
  for (const wchar_t unit : wide) {
    const auto c = static_cast<std::uint32_t>(unit);
    if (kWideIsUtf16 || c < 0x10000) {
      if (!kWideIsUtf16 && IsSurrogate(c)) return false;
      units->push_back(static_cast<char16_t>(c));
    } else if (c <= 0x10FFFF) {
      // U+1F600 less 0x10000 is 0xF600: its upper bits give 0xD83D, its low ten 0xDE00.
      units->push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      units->push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      return false;
    }
  }
  return true;
}

bool FromUtf16(std::u16string_view units, std::wstring* wide) {
  wide->clear();
  wide->reserve(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    const std::uint32_t c = units[i];
    if (kWideIsUtf16 || !IsSurrogate(c)) {
      wide->push_back(static_cast<wchar_t>(c));
      continue;
    }
    const bool high = c < 0xDC00;
    // The end check must come before units[i + 1] is read, as a high surrogate may be last.
    if (!high || i + 1 == units.size() || units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF) {
      return false;
    }
    const std::uint32_t low = units[++i];
    wide->push_back(static_cast<wchar_t>(0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00)));
  }
  return true;
}

}  // namespace quillfen
