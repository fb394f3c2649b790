// Converts the input through CefString and checks the result against a
// reference decoder written from the Unicode standard's table of
// well-formed UTF-8 byte sequences.
//
// Input: byte 0 picks the form of the rest: 0 UTF-8 bytes, 1 UTF-16 units,
// 2 wide (32-bit) units, all little endian.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/cef/cef_string.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// One row of the table: the range each byte of the sequence may take.
struct SequenceForm {
  int length;
  uint8_t low[4];
  uint8_t high[4];
};

constexpr SequenceForm kWellFormed[] = {
    {1, {0x00}, {0x7F}},
    {2, {0xC2, 0x80}, {0xDF, 0xBF}},
    {3, {0xE0, 0xA0, 0x80}, {0xE0, 0xBF, 0xBF}},
    {3, {0xE1, 0x80, 0x80}, {0xEC, 0xBF, 0xBF}},
    {3, {0xED, 0x80, 0x80}, {0xED, 0x9F, 0xBF}},
    {3, {0xEE, 0x80, 0x80}, {0xEF, 0xBF, 0xBF}},
    {4, {0xF0, 0x90, 0x80, 0x80}, {0xF0, 0xBF, 0xBF, 0xBF}},
    {4, {0xF1, 0x80, 0x80, 0x80}, {0xF3, 0xBF, 0xBF, 0xBF}},
    {4, {0xF4, 0x80, 0x80, 0x80}, {0xF4, 0x8F, 0xBF, 0xBF}},
};

// How many bytes at |i| of |utf8| match |form|.
int Matched(std::string_view utf8, size_t i, const SequenceForm& form) {
  int matched = 0;
  while (matched < form.length && i + matched < utf8.size()) {
    const auto byte = static_cast<uint8_t>(utf8[i + matched]);
    if (byte < form.low[matched] || byte > form.high[matched])
      break;
    ++matched;
  }
  return matched;
}

// The code points of |utf8|, with U+FFFD for each maximal subpart of an
// ill-formed sequence: the longest start of some well-formed sequence, or
// one byte where none starts. Sets |well_formed| to whether none was found.
std::u32string ReferenceDecode(std::string_view utf8, bool* well_formed) {
  std::u32string out;
  *well_formed = true;
  size_t i = 0;
  while (i < utf8.size()) {
    int longest = 0;
    bool complete = false;
    char32_t value = kReplacement;
    for (const SequenceForm& form : kWellFormed) {
      const int matched = Matched(utf8, i, form);
      if (matched == form.length) {
        value = static_cast<uint8_t>(utf8[i]) &
                (form.length == 1 ? 0x7F : 0xFF >> (form.length + 1));
        for (int k = 1; k < form.length; ++k)
          value = value << 6 | (static_cast<uint8_t>(utf8[i + k]) & 0x3F);
        longest = matched;
        complete = true;
        break;
      }
      longest = std::max(longest, matched);
    }
    if (!complete)
      *well_formed = false;
    out.push_back(value);
    i += std::max(longest, 1);
  }
  return out;
}

// The code points of |utf16|, with U+FFFD for each lone surrogate.
std::u32string ReferenceDecode(std::u16string_view utf16) {
  std::u32string out;
  for (size_t i = 0; i < utf16.size(); ++i) {
    const char16_t c = utf16[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < utf16.size() &&
        utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
      out.push_back(0x10000 + ((c - 0xD800) << 10) + (utf16[i + 1] - 0xDC00));
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      out.push_back(kReplacement);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::u16string ReferenceUtf16(std::u32string_view code_points) {
  std::u16string out;
  for (char32_t c : code_points) {
    if (c < 0x10000) {
      out.push_back(static_cast<char16_t>(c));
    } else {
      out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    }
  }
  return out;
}

// Wide text is UTF-32 here: the code points themselves.
void CheckWide(const std::wstring& wide, std::u32string_view expected) {
  FUZZ_CHECK(wide.size() == expected.size());
  for (size_t i = 0; i < wide.size(); ++i)
    FUZZ_CHECK(static_cast<char32_t>(wide[i]) == expected[i]);
}

// Checks every conversion that starts from text whose code points are
// |expected| (ill-formed parts already U+FFFD), given that converting the
// input gave |converted| in UTF-16.
void CheckConverted(const CefString& converted, std::u32string_view expected) {
  const std::u16string expected16 = ReferenceUtf16(expected);
  FUZZ_CHECK(converted.ToString16() == expected16);

  // UTF-8 out: well-formed, the same code points, and back to the same
  // UTF-16 (nothing left to replace).
  const std::string utf8 = converted.ToString();
  bool well_formed;
  FUZZ_CHECK(ReferenceDecode(utf8, &well_formed) == expected);
  FUZZ_CHECK(well_formed);
  const std::u16string back = CefString(utf8).ToString16();
  FUZZ_CHECK(back == expected16);
  FUZZ_CHECK(CefString(back).ToString() == utf8);

  const std::wstring wide = converted.ToWString();
  CheckWide(wide, expected);
  FUZZ_CHECK(CefString(wide).ToString16() == expected16);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1)
    return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1,
                               size - 1);
  switch (data[0] % 3) {
    case 0: {
      bool well_formed;
      const std::u32string expected = ReferenceDecode(bytes, &well_formed);
      const CefString text(bytes);
      CheckConverted(text, expected);
      // Well-formed UTF-8 comes back byte for byte.
      if (well_formed)
        FUZZ_CHECK(text.ToString() == bytes);
      break;
    }
    case 1: {
      std::u16string units;
      for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        units.push_back(
            static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) |
                                  static_cast<uint8_t>(bytes[i + 1]) << 8));
      }
      const std::u32string expected = ReferenceDecode(units);
      // A CefString keeps UTF-16 as given; only conversions replace.
      const CefString text(units);
      FUZZ_CHECK(text.ToString16() == units);
      const std::string utf8 = text.ToString();
      bool well_formed;
      FUZZ_CHECK(ReferenceDecode(utf8, &well_formed) == expected);
      FUZZ_CHECK(well_formed);
      CheckWide(text.ToWString(), expected);
      // Once converted, the text is well-formed and stays as it is.
      CheckConverted(CefString(utf8), expected);
      break;
    }
    case 2: {
      std::wstring wide;
      std::u32string expected;
      for (size_t i = 0; i + 3 < bytes.size(); i += 4) {
        const uint32_t unit = static_cast<uint32_t>(
            static_cast<uint8_t>(bytes[i]) |
            static_cast<uint8_t>(bytes[i + 1]) << 8 |
            static_cast<uint8_t>(bytes[i + 2]) << 16 |
            static_cast<uint32_t>(static_cast<uint8_t>(bytes[i + 3])) << 24);
        wide.push_back(static_cast<wchar_t>(unit));
        // Surrogates and values beyond U+10FFFF are no code points.
        expected.push_back((unit >= 0xD800 && unit <= 0xDFFF) || unit > 0x10FFFF
                               ? kReplacement
                               : static_cast<char32_t>(unit));
      }
      CheckConverted(CefString(wide), expected);
      break;
    }
  }
  return 0;
}
