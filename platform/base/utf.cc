#include "platform/base/utf.h"

#include <cstdint>

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsSurrogate(char32_t c) {
  return c >= 0xD800 && c <= 0xDFFF;
}

void AppendUtf16(char32_t c, std::u16string& out) {
  if (c < 0x10000) {
    out.push_back(static_cast<char16_t>(c));
  } else {
    c -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
  }
}

void AppendUtf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// Decodes the code point at |pos| of |utf16|, advancing |pos|. A surrogate
// without its partner decodes as U+FFFD and consumes one unit.
char32_t NextUtf16(std::u16string_view utf16, size_t& pos) {
  char32_t c = utf16[pos++];
  if (!IsSurrogate(c))
    return c;
  if (c <= 0xDBFF && pos < utf16.size() && utf16[pos] >= 0xDC00 &&
      utf16[pos] <= 0xDFFF) {
    char32_t low = utf16[pos++];
    return 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
  }
  return kReplacement;
}

// Scalar values only: surrogates and values beyond U+10FFFF are not text.
char32_t CheckScalar(uint32_t c) {
  return (c > 0x10FFFF || IsSurrogate(c)) ? kReplacement
                                          : static_cast<char32_t>(c);
}

}  // namespace

namespace platform_base {

std::u16string Utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  size_t i = 0;
  const size_t n = utf8.size();
  while (i < n) {
    const uint8_t lead = static_cast<uint8_t>(utf8[i]);
    if (lead < 0x80) {
      out.push_back(lead);
      ++i;
      continue;
    }
    // The lead byte fixes the length and the range of the second byte
    // (which is what rules out overlongs, surrogates and values beyond
    // U+10FFFF); later bytes are plain continuation bytes. A sequence that
    // breaks off is one U+FFFD for the bytes taken so far, and decoding
    // resumes at the byte that did not fit: the maximal-subpart rule.
    int length = 0;
    uint8_t second_min = 0x80;
    uint8_t second_max = 0xBF;
    char32_t c = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      c = lead & 0x0F;
      if (lead == 0xE0)
        second_min = 0xA0;
      else if (lead == 0xED)
        second_max = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      c = lead & 0x07;
      if (lead == 0xF0)
        second_min = 0x90;
      else if (lead == 0xF4)
        second_max = 0x8F;
    } else {
      // A stray continuation byte, C0, C1 or F5..FF: never part of any
      // well-formed sequence.
      out.push_back(static_cast<char16_t>(kReplacement));
      ++i;
      continue;
    }
    size_t j = i + 1;
    bool complete = true;
    for (int k = 1; k < length; ++k, ++j) {
      const uint8_t min = k == 1 ? second_min : 0x80;
      const uint8_t max = k == 1 ? second_max : 0xBF;
      if (j >= n || static_cast<uint8_t>(utf8[j]) < min ||
          static_cast<uint8_t>(utf8[j]) > max) {
        complete = false;
        break;
      }
      c = (c << 6) | (static_cast<uint8_t>(utf8[j]) & 0x3F);
    }
    AppendUtf16(complete ? c : kReplacement, out);
    i = j;
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  size_t pos = 0;
  while (pos < utf16.size())
    AppendUtf8(NextUtf16(utf16, pos), out);
  return out;
}

std::u16string WideToUtf16(std::wstring_view wide) {
  if constexpr (sizeof(wchar_t) == sizeof(char16_t)) {
    return std::u16string(wide.begin(), wide.end());
  } else {
    std::u16string out;
    out.reserve(wide.size());
    for (wchar_t w : wide)
      AppendUtf16(CheckScalar(static_cast<uint32_t>(w)), out);
    return out;
  }
}

std::wstring Utf16ToWide(std::u16string_view utf16) {
  if constexpr (sizeof(wchar_t) == sizeof(char16_t)) {
    return std::wstring(utf16.begin(), utf16.end());
  } else {
    std::wstring out;
    out.reserve(utf16.size());
    size_t pos = 0;
    while (pos < utf16.size())
      out.push_back(static_cast<wchar_t>(NextUtf16(utf16, pos)));
    return out;
  }
}

std::u32string Utf8ToUtf32(std::string_view utf8) {
  const std::u16string utf16 = Utf8ToUtf16(utf8);
  std::u32string out;
  out.reserve(utf16.size());
  size_t pos = 0;
  while (pos < utf16.size())
    out.push_back(NextUtf16(utf16, pos));
  return out;
}

std::string Utf32ToUtf8(std::u32string_view utf32) {
  std::string out;
  out.reserve(utf32.size());
  for (char32_t c : utf32)
    AppendUtf8(CheckScalar(c), out);
  return out;
}

}  // namespace platform_base
