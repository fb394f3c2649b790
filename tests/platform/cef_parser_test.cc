/*
 * Checks Base64 and URI coding, first separately and then chained the way a data: URI uses them.
 * Tables fix the encoded forms and what ill-formed input gives, mostly in both directions. The
 * last tests turn bytes into Base64, escape that for a URI, and undo both steps in reverse order,
 * expecting the same bytes back.
 */
#include "platform/cef/cef_parser.h"

#include <random>
#include <string>

#include "gtest/gtest.h"
#include "tests/support/rows.h"

namespace {

using test_support::operator<<;

// An array rather than a pointer, so that sizeof gives its length plus the terminating NUL; sizeof
// minus one is where the payload starts.
constexpr char kDataUriPrefix[] = "data:text/html;base64,";

// What a browser does with a data: URI of ours: percent-decode, then decode
// the Base64 payload.
std::string DecodeDataUri(const std::string& uri) {
  // EXPECT rather than ASSERT, because ASSERT can only be used in functions that return void.
  EXPECT_TRUE(uri.starts_with(kDataUriPrefix)) << uri;
  // Plus signs are left alone here: turned into blanks, they would break the Base64 text.
  const CefString payload =
      CefURIDecode(CefString(uri.substr(sizeof(kDataUriPrefix) - 1)), false);
  return CefBase64Decode(payload);
}

// Base64 can contain "+", "/" and "=", which are escaped here: the byte "f" gives "Zg==" and then
// "Zg%3D%3D".
std::string MakeDataUri(const std::string& bytes) {
  const CefString base64 = CefBase64Encode(bytes.data(), bytes.size());
  return kDataUriPrefix + CefURIEncode(base64, false).ToString();
}

struct Base64Case {
  const char* name;
  std::string bytes;
  std::string base64;
};

class Base64Test : public testing::TestWithParam<Base64Case> {};

// The length is passed separately, so NUL bytes are encoded as data and do not end the input.
TEST_P(Base64Test, EncodesAndDecodes) {
  const Base64Case& c = GetParam();
  EXPECT_EQ(CefBase64Encode(c.bytes.data(), c.bytes.size()).ToString(),
            c.base64);
  EXPECT_EQ(CefBase64Decode(CefString(c.base64)), c.bytes);
}

// The bytes FB FF BF split into the six-bit values 62, 63, 62, 63, the last two letters of the
// alphabet. Four NUL bytes make one full group, "AAAA", and a single left-over byte, "AA==".
const Base64Case kBase64Cases[] = {
    // RFC 4648, section 10.
    {"Empty", "", ""},
    {"f", "f", "Zg=="},
    {"fo", "fo", "Zm8="},
    {"foo", "foo", "Zm9v"},
    {"foob", "foob", "Zm9vYg=="},
    {"fooba", "fooba", "Zm9vYmE="},
    {"foobar", "foobar", "Zm9vYmFy"},
    // Both ends of the alphabet, and bytes that are not text.
    {"PlusAndSlash", "\xFB\xFF\xBF", "+/+/"},
    {"NulBytes", std::string(4, '\0'), "AAAAAA=="},
};

INSTANTIATE_TEST_SUITE_P(Table,
                         Base64Test,
                         testing::ValuesIn(kBase64Cases),
                         test_support::RowName());

// A null pointer gives an empty result even with a nonzero length, so nothing is read through it.
TEST(Base64Test, NullDataEncodesToEmpty) {
  EXPECT_TRUE(CefBase64Encode(nullptr, 12).empty());
}

struct IllFormedCase {
  const char* name;
  std::u16string text;
};

class Base64IllFormedTest : public testing::TestWithParam<IllFormedCase> {};

TEST_P(Base64IllFormedTest, DecodesToEmpty) {
  EXPECT_EQ(CefBase64Decode(CefString(GetParam().text)), "");
}

// Decoding is strict: one wrong character or misplaced padding empties the whole result, with no
// partial output. U+0176 has the low byte 0x76, the letter "v", so cutting characters to bytes
// would wrongly accept the last row as "Zm9v".
const IllFormedCase kIllFormedCases[] = {
    {"Unpadded", u"Zg"},
    {"ShortPadding", u"Zg="},
    {"PaddingInTheMiddle", u"Zg==Zm9v"},
    {"ThreePadding", u"Z==="},
    {"OnlyPadding", u"===="},
    {"DigitAfterPadding", u"Zg=a"},
    {"Whitespace", u"Zm9v YmFy"},
    {"UrlSafeAlphabet", u"-_-_"},
    {"NonAscii", u"Zm9\u00E9"},
    {"WideCharacterAliasingAscii", u"Zm9\u0176"},
};

INSTANTIATE_TEST_SUITE_P(Table,
                         Base64IllFormedTest,
                         testing::ValuesIn(kIllFormedCases),
                         test_support::RowName());

struct UriEncodeCase {
  const char* name;
  std::string text;
  bool use_plus;
  std::string encoded;
};

class UriEncodeTest : public testing::TestWithParam<UriEncodeCase> {};

// The same flag goes to both calls, since a blank written as "+" comes back only if decoding
// converts it too.
TEST_P(UriEncodeTest, Encodes) {
  const UriEncodeCase& c = GetParam();
  EXPECT_EQ(CefURIEncode(CefString(c.text), c.use_plus).ToString(), c.encoded);
  EXPECT_EQ(CefURIDecode(CefString(c.encoded), c.use_plus).ToString(), c.text);
}

// With use_plus, a real plus must become "%2B", or it would decode to a blank. The control
// characters are given with a length because a plain literal would end at the NUL.
const UriEncodeCase kUriEncodeCases[] = {
    {"Empty", "", false, ""},
    {"Unreserved", "AZaz09-_.!~*'()", false, "AZaz09-_.!~*'()"},
    {"SpaceAsPercent", "a b", false, "a%20b"},
    {"SpaceAsPlus", "a b", true, "a+b"},
    {"PlusIsEscaped", "a+b", true, "a%2Bb"},
    {"Base64Punctuation", "a+/=", false, "a%2B%2F%3D"},
    {"Reserved", ":/?#[]@&$,;%\"<>", false,
     "%3A%2F%3F%23%5B%5D%40%26%24%2C%3B%25%22%3C%3E"},
    {"Utf8UpperCaseHex", "\xC3\xA9\xF0\x9F\x98\x80", false,
     "%C3%A9%F0%9F%98%80"},
    {"ControlCharacters", std::string("\n\t\0", 3), false, "%0A%09%00"},
};

INSTANTIATE_TEST_SUITE_P(Table,
                         UriEncodeTest,
                         testing::ValuesIn(kUriEncodeCases),
                         test_support::RowName());

// Checked in one direction only, as several of these inputs are not what the encoder would write.
struct UriDecodeCase {
  const char* name;
  std::string encoded;
  bool convert_to_space;
  std::u16string text;
};

class UriDecodeTest : public testing::TestWithParam<UriDecodeCase> {};

TEST_P(UriDecodeTest, Decodes) {
  const UriDecodeCase& c = GetParam();
  EXPECT_EQ(CefURIDecode(CefString(c.encoded), c.convert_to_space).ToString16(),
            c.text);
}

// Malformed escapes stay as written. Decoding is a single pass, so "%2541" gives "%41" and not
// "A". Bytes that are not valid UTF-8, such as FF or a C3 cut short, each become U+FFFD.
const UriDecodeCase kUriDecodeCases[] = {
    {"LowerCaseHex", "%4a%4A", false, u"JJ"},
    {"PlusKept", "a+b", false, u"a+b"},
    {"PlusToSpace", "a+b", true, u"a b"},
    {"EscapedPlusStaysPlus", "%2B", true, u"+"},
    {"NotHex", "%zz%4g", false, u"%zz%4g"},
    {"TruncatedEscapeAtEnd", "ab%4", false, u"ab%4"},
    {"LonePercent", "%", false, u"%"},
    {"EscapeNotReDecoded", "%2541", false, u"%41"},
    {"InvalidUtf8Bytes", "a%FFb%C3", false, u"a\uFFFDb\uFFFD"},
};

INSTANTIATE_TEST_SUITE_P(Table,
                         UriDecodeTest,
                         testing::ValuesIn(kUriDecodeCases),
                         test_support::RowName());

TEST(DataUriTest, EveryByteValueSurvives) {
  std::string bytes;
  for (int b = 0; b < 256; ++b)
    bytes.push_back(static_cast<char>(b));
  // Every position of a byte within a Base64 group.
  for (size_t offset = 0; offset < 3; ++offset) {
    // Dropping zero, one or two leading bytes also leaves 256, 255 and 254 bytes, which covers
    // two, no and one padding characters.
    const std::string slice = bytes.substr(offset);
    EXPECT_EQ(DecodeDataUri(MakeDataUri(slice)), slice) << offset;
  }
}

TEST(DataUriTest, RandomBuffersSurvive) {
  std::mt19937 random(42);
  for (int round = 0; round < 300; ++round) {
    std::string bytes(random() % 200, '\0');
    for (char& c : bytes)
      c = static_cast<char>(random());
    // The search below starts after the prefix, which itself contains a "/".
    const std::string uri = MakeDataUri(bytes);
    // Nothing in the payload needs a browser's goodwill.
    EXPECT_EQ(uri.find_first_of("+/= \"<>#", sizeof(kDataUriPrefix) - 1),
              std::string::npos)
        << uri;
    ASSERT_EQ(DecodeDataUri(uri), bytes);
  }
}

TEST(DataUriTest, EmptyInputGivesEmptyPayload) {
  EXPECT_EQ(MakeDataUri(""), kDataUriPrefix);
  EXPECT_EQ(DecodeDataUri(kDataUriPrefix), "");
}

}  // namespace
