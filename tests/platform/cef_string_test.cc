/*
 * Pins down how CefString and the platform_base converters carry text between UTF-8, UTF-16 and
 * wide strings. Two duties are kept apart: CefString holds UTF-16 just as it was given, even
 * malformed, while a conversion puts U+FFFD where the text cannot be encoded. Tables fix the exact
 * result for chosen malformed inputs, and two random tests with fixed seeds check properties of
 * input nobody picked by hand. A change in how the converters replace bad input therefore shows up
 * as failing table rows.
 */
#include "platform/cef/cef_string.h"

#include <random>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/base/utf.h"
#include "tests/support/rows.h"

namespace {

using test_support::operator<<;

using platform_base::Utf16ToUtf8;
using platform_base::Utf16ToWide;
using platform_base::Utf8ToUtf16;
using platform_base::WideToUtf16;

// Whether |text| is well-formed UTF-16: every surrogate in a proper pair.
bool IsWellFormedUtf16(const std::u16string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    // A high surrogate needs a low one right behind it. The length is tested first, so a high at
    // the very end fails without a look at the next unit.
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF)
        return false;
      // Steps over the low half just checked; the next turn would otherwise take it for a lone one
      // and reject a valid pair.
      ++i;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      // Pairs skip their low half, so a low surrogate that gets here has no high before it.
      return false;
    }
  }
  return true;
}

TEST(CefStringTest, AsciiPassesUnchanged) {
  const CefString text("hello, world ~!");
  EXPECT_EQ(text.ToString16(), u"hello, world ~!");
  EXPECT_EQ(text.ToString(), "hello, world ~!");
  EXPECT_EQ(text.ToWString(), L"hello, world ~!");
  EXPECT_EQ(text.length(), 15u);
}

TEST(CefStringTest, NonBmpRoundTripsThroughEveryForm) {
  // U+1F600 and U+10FFFF need surrogate pairs; U+00E9 and U+20AC do not.
  const std::string utf8 =
      "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF";
  const std::u16string utf16 = u"\u00E9\u20AC\U0001F600\U0010FFFF";
  const std::wstring wide = L"\u00E9\u20AC\U0001F600\U0010FFFF";

  // The four characters take 2 + 3 + 4 + 4 = 13 bytes but 1 + 1 + 2 + 2 = 6 UTF-16 units, so
  // mixing up the two lengths fails here.
  EXPECT_EQ(CefString(utf8).ToString16(), utf16);
  EXPECT_EQ(CefString(wide).ToString16(), utf16);
  EXPECT_EQ(CefString(utf16).ToString(), utf8);
  EXPECT_EQ(CefString(utf16).ToWString(), wide);
}

TEST(CefStringTest, EmbeddedNulIsKept) {
  // The explicit length is needed: built from the pointer alone, the string would end at the NUL
  // and hold one character.
  const std::string utf8("a\0b", 3);
  EXPECT_EQ(CefString(utf8).ToString16(), std::u16string(u"a\0b", 3));
  EXPECT_EQ(CefString(utf8).ToString(), utf8);
}

TEST(CefStringTest, NullPointersAreEmpty) {
  // The casts choose the constructor, as a bare nullptr converts equally well to each of the three
  // pointer types.
  EXPECT_TRUE(CefString(static_cast<const char*>(nullptr)).empty());
  EXPECT_TRUE(CefString(static_cast<const wchar_t*>(nullptr)).empty());
  EXPECT_TRUE(CefString(static_cast<const char16_t*>(nullptr)).empty());
}

struct Utf8Case {
  const char* name;
  std::string utf8;
  std::u16string utf16;
};

class Utf8DecodeTest : public testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8DecodeTest, Decodes) {
  // In E2 82 'x' the first two bytes are a proper start of a three-byte character, so together
  // they give one U+FFFD and the 'x' survives. In E0 80 AF the 80 may not follow E0, so nothing
  // joins up and the three bytes give three.
  EXPECT_EQ(Utf8ToUtf16(GetParam().utf8), GetParam().utf16);
}

// Each maximal ill-formed subsequence becomes one U+FFFD and decoding goes
// on at the next byte; well-formed neighbours survive.
const Utf8Case kUtf8Cases[] = {
    {"Boundary_U0080", "\xC2\x80", u"\u0080"},
    {"Boundary_U07FF", "\xDF\xBF", u"\u07FF"},
    {"Boundary_U0800", "\xE0\xA0\x80", u"\u0800"},
    {"Boundary_UD7FF", "\xED\x9F\xBF", u"\uD7FF"},
    {"Boundary_UE000", "\xEE\x80\x80", u"\uE000"},
    {"Boundary_UFFFF", "\xEF\xBF\xBF", u"\uFFFF"},
    {"Boundary_U10000", "\xF0\x90\x80\x80", u"\U00010000"},
    {"Boundary_U10FFFF", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
    {"TruncatedTwoByteAtEnd", "a\xC3", u"a\uFFFD"},
    {"TruncatedThreeByteBeforeAscii", "\xE2\x82x", u"\uFFFDx"},
    {"TruncatedFourByte", "\xF0\x9F\x98", u"\uFFFD"},
    {"TruncatedFourByteBeforeValid", "\xF0\x9F\xC3\xA9", u"\uFFFD\u00E9"},
    {"OverlongTwoByte", "\xC0\xAF", u"\uFFFD\uFFFD"},
    {"OverlongC1", "\xC1\xBF", u"\uFFFD\uFFFD"},
    {"OverlongThreeByte", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
    {"OverlongFourByte", "\xF0\x80\x80\xAF", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
    {"EncodedHighSurrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
    {"EncodedSurrogatePair", "\xED\xA0\xBD\xED\xB8\x80",
     u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
    {"BeyondU10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
    {"LeadF5", "\xF5\x80\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
    {"ByteFE", "\xFE", u"\uFFFD"},
    {"ByteFF",
     "a\xFF"
     "b",
     u"a\uFFFDb"},
    {"StrayContinuations", "\x80\xBF", u"\uFFFD\uFFFD"},
    {"LeadFollowedByLead", "\xC3\xC3\xA9", u"\uFFFD\u00E9"},
    // The example of the Unicode Standard's own table of this practice.
    {"UnicodeStandardExample",
     "\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
     u"a\uFFFD\uFFFD\uFFFDb\uFFFDc\uFFFD\uFFFDd"},
};

INSTANTIATE_TEST_SUITE_P(Table,
                         Utf8DecodeTest,
                         testing::ValuesIn(kUtf8Cases),
                         test_support::RowName());

struct Utf16Case {
  const char* name;
  std::u16string utf16;
  std::string utf8;
};

class Utf16EncodeTest : public testing::TestWithParam<Utf16Case> {};

TEST_P(Utf16EncodeTest, LoneSurrogatesBecomeReplacement) {
  // CefString keeps what it is given; only the conversion replaces.
  const CefString text(GetParam().utf16);
  // The stored text must still hold the lone surrogate; a constructor that cleaned its input would
  // fail here.
  EXPECT_EQ(text.ToString16(), GetParam().utf16);
  EXPECT_EQ(text.ToString(), GetParam().utf8);
  // The UTF-8 and the wide route must agree on the replacement: a lone D800 leaves as EF BF BD,
  // which decodes to U+FFFD, and the wide text must come back as the same unit.
  EXPECT_EQ(Utf8ToUtf16(text.ToString()), WideToUtf16(text.ToWString()));
}

const Utf16Case kUtf16Cases[] = {
    {"LoneHigh", std::u16string(1, 0xD800), "\xEF\xBF\xBD"},
    {"LoneLowBetweenText", u"a" + std::u16string(1, 0xDC00) + u"b",
     "a\xEF\xBF\xBD"
     "b"},
    {"HighAtEnd", u"ab" + std::u16string(1, 0xDBFF), "ab\xEF\xBF\xBD"},
    {"HighBeforePair", std::u16string(1, 0xD800) + u"\U0001F600",
     "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
    {"ReversedPair", std::u16string{char16_t{0xDE00}, char16_t{0xD83D}},
     "\xEF\xBF\xBD\xEF\xBF\xBD"},
};

INSTANTIATE_TEST_SUITE_P(Table,
                         Utf16EncodeTest,
                         testing::ValuesIn(kUtf16Cases),
                         test_support::RowName());

TEST(CefStringTest, WideValuesThatAreNotScalarsBecomeReplacement) {
  if constexpr (sizeof(wchar_t) == 4) {
    // The last value is negative where wchar_t is signed, so a test against the upper limit alone
    // would let it through.
    const std::wstring wide = {L'a', static_cast<wchar_t>(0xD800),
                               static_cast<wchar_t>(0x110000),
                               static_cast<wchar_t>(-1), L'b'};
    EXPECT_EQ(CefString(wide).ToString16(), u"a\uFFFD\uFFFD\uFFFDb");
  } else {
    GTEST_SKIP() << "wide text is UTF-16 here";
  }
}

TEST(CefStringTest, RandomBytesDecodeToWellFormedText) {
  // The fixed seed makes a failing round come back on the next run.
  std::mt19937 random(20240611);
  for (int round = 0; round < 2000; ++round) {
    // Lengths run from 0 to 15, so empty input is among the rounds.
    std::string bytes(random() % 16, '\0');
    for (char& c : bytes) {
      // Mostly bytes >= 0x80, where the ill-formed sequences are.
      c = static_cast<char>(random() % 4 ? 0x80 + random() % 0x80
                                         : random() % 0x80);
    }
    const std::u16string utf16 = Utf8ToUtf16(bytes);
    ASSERT_TRUE(IsWellFormedUtf16(utf16)) << testing::PrintToString(bytes);
    // Nothing is lost: at most one unit per byte, and decoding the
    // re-encoded text changes nothing.
    EXPECT_LE(utf16.size(), bytes.size());
    // Even a single bad byte must leave a U+FFFD, so text that is not empty never decodes to
    // nothing.
    EXPECT_EQ(utf16.empty(), bytes.empty());
    EXPECT_EQ(Utf8ToUtf16(Utf16ToUtf8(utf16)), utf16);
  }
}

TEST(CefStringTest, RandomScalarsRoundTrip) {
  std::mt19937 random(7);
  for (int round = 0; round < 500; ++round) {
    std::wstring wide;
    for (int i = random() % 12; i > 0; --i) {
      char32_t c = random() % 0x110000;
      // Moves the surrogate range down onto D000 to D7FF, where the values are real characters:
      // DC00 becomes D400. Without this the round trip would meet U+FFFD and fail.
      if (c >= 0xD800 && c <= 0xDFFF)
        c -= 0x800;
      wide.push_back(static_cast<wchar_t>(c));
    }
    const std::u16string utf16 = WideToUtf16(wide);
    EXPECT_EQ(Utf16ToWide(utf16), wide);
    EXPECT_EQ(Utf8ToUtf16(Utf16ToUtf8(utf16)), utf16);
  }
}

}  // namespace
