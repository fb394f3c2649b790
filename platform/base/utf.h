// Conversions between UTF-8, UTF-16 and wide text, for every layer that
// crosses between them. Ill-formed input (invalid UTF-8, lone surrogates,
// wide values that are not scalar values) becomes U+FFFD, one replacement
// per maximal ill-formed subsequence; nothing is dropped or truncated.

#ifndef PLATFORM_BASE_UTF_H_
#define PLATFORM_BASE_UTF_H_

#include <string>
#include <string_view>

namespace platform_base {

std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);
// Wide text is UTF-16 where wchar_t has 16 bits, UTF-32 elsewhere.
std::u16string WideToUtf16(std::wstring_view wide);
std::wstring Utf16ToWide(std::u16string_view utf16);
// One element per code point, for code that works on whole characters.
std::u32string Utf8ToUtf32(std::string_view utf8);
std::string Utf32ToUtf8(std::u32string_view utf32);

}  // namespace platform_base

#endif  // PLATFORM_BASE_UTF_H_
