#include "platform/cef/cef_parser.h"

#include <array>
#include <cstdint>
#include <string>

#include "platform/base/call_record.h"

namespace {

constexpr char kBase64Alphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr char kHexDigits[] = "0123456789ABCDEF";

// Value of each Base64 digit, -1 for every other byte.
constexpr std::array<int8_t, 256> MakeBase64Values() {
  std::array<int8_t, 256> values{};
  // Zero is the value of the digit "A", so unused entries need a different mark.
  for (auto& v : values)
    v = -1;
  for (int i = 0; i < 64; ++i)
    values[static_cast<uint8_t>(kBase64Alphabet[i])] = static_cast<int8_t>(i);
  return values;
}
constexpr std::array<int8_t, 256> kBase64Values = MakeBase64Values();

bool IsUnreserved(uint8_t c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
      (c >= '0' && c <= '9')) {
    return true;
  }
  switch (c) {
    case '-':
    case '_':
    case '.':
    case '!':
    case '~':
    case '*':
    case '\'':
    case '(':
    case ')':
      return true;
    default:
      return false;
  }
}

int HexValue(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

}  // namespace

CefString CefBase64Encode(const void* data, size_t data_byte_size) {
  RECORD_API_CALL("CefBase64Encode", {std::to_string(data_byte_size)});
  if (!data || data_byte_size == 0)
    return CefString();
  const auto* bytes = static_cast<const uint8_t*>(data);
  std::string out;
  out.reserve((data_byte_size + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= data_byte_size; i += 3) {
    const uint32_t group =
        (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    out.push_back(kBase64Alphabet[(group >> 18) & 0x3F]);
    out.push_back(kBase64Alphabet[(group >> 12) & 0x3F]);
    out.push_back(kBase64Alphabet[(group >> 6) & 0x3F]);
    out.push_back(kBase64Alphabet[group & 0x3F]);
  }
  const size_t rest = data_byte_size - i;
  if (rest > 0) {
    uint32_t group = bytes[i] << 16;
    if (rest == 2)
      group |= bytes[i + 1] << 8;
    out.push_back(kBase64Alphabet[(group >> 18) & 0x3F]);
    out.push_back(kBase64Alphabet[(group >> 12) & 0x3F]);
    out.push_back(rest == 2 ? kBase64Alphabet[(group >> 6) & 0x3F] : '=');
    out.push_back('=');
  }
  return CefString(out);
}

std::string CefBase64Decode(const CefString& data) {
  const std::u16string& text = data.ToString16();
  // Empty text passes this test and also returns an empty string, so the result alone does not
  // tell it from ill-formed input.
  if (text.size() % 4 != 0)
    return std::string();
  std::string out;
  out.reserve(text.size() / 4 * 3);
  for (size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    // Padding may only close the last group: "xx==" or "xxx=".
    int padding = 0;
    if (last && text[i + 3] == u'=') {
      padding = text[i + 2] == u'=' ? 2 : 1;
    }
    uint32_t group = 0;
    for (int k = 0; k < 4; ++k) {
      // A code unit above 0xFF must be ruled out before the lookup, as the table has 256 entries.
      // An "=" outside the closing padding maps to -1 and fails too.
      const char16_t c = text[i + k];
      int value = 0;
      if (k >= 4 - padding) {
        value = 0;
      } else if (c > 0xFF || (value = kBase64Values[c]) < 0) {
        return std::string();
      }
      group = (group << 6) | static_cast<uint32_t>(value);
    }
    // Padding positions added zero bits, and the bytes they stand for are left out: "TQ==" gives
    // the group 0x4D0000 and only the byte 0x4D.
    out.push_back(static_cast<char>((group >> 16) & 0xFF));
    if (padding < 2)
      out.push_back(static_cast<char>((group >> 8) & 0xFF));
    if (padding < 1)
      out.push_back(static_cast<char>(group & 0xFF));
  }
  return out;
}

CefString CefURIEncode(const CefString& text, bool use_plus) {
  const std::string utf8 = text.ToString();
  RECORD_API_CALL("CefURIEncode", {utf8, use_plus ? "true" : "false"});
  std::string out;
  out.reserve(utf8.size());
  for (char ch : utf8) {
    const auto c = static_cast<uint8_t>(ch);
    if (IsUnreserved(c)) {
      out.push_back(ch);
    } else if (c == ' ' && use_plus) {
      out.push_back('+');
    } else {
      out.push_back('%');
      out.push_back(kHexDigits[c >> 4]);
      out.push_back(kHexDigits[c & 0x0F]);
    }
  }
  return CefString(out);
}

CefString CefURIDecode(const CefString& text, bool convert_to_space) {
  const std::string utf8 = text.ToString();
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size(); ++i) {
    const char c = utf8[i];
    // Both digits must lie inside the text, so a closing "%4" is copied as it is. "%41" gives 4 *
    // 16 + 1 = 65, the letter "A".
    if (c == '%' && i + 2 < utf8.size() && HexValue(utf8[i + 1]) >= 0 &&
        HexValue(utf8[i + 2]) >= 0) {
      out.push_back(static_cast<char>(HexValue(utf8[i + 1]) * 16 +
                                      HexValue(utf8[i + 2])));
      // Skips the two digits, while the loop steps past the "%". Output is not scanned again:
      // "%2541" becomes "%41", not "A".
      i += 2;
    } else if (c == '+' && convert_to_space) {
      out.push_back(' ');
    } else {
      out.push_back(c);
    }
  }
  // Escapes may spell bytes that are not UTF-8; CefString makes them U+FFFD.
  return CefString(out);
}
