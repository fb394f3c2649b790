// Text conversions at the engine's edges: the core speaks UTF-8 and UTF-16,
// Windows and WebView2 speak wide strings (UTF-16 as well).

#ifndef PLATFORM_ENGINES_WIN32_WIDE_STRINGS_H_
#define PLATFORM_ENGINES_WIN32_WIDE_STRINGS_H_

#include <string>
#include <string_view>

#include "platform/base/utf.h"

namespace win32_engine {

inline std::wstring WideFromUtf8(std::string_view utf8) {
  return platform_base::Utf16ToWide(platform_base::Utf8ToUtf16(utf8));
}

inline std::string Utf8FromWide(std::wstring_view wide) {
  return platform_base::Utf16ToUtf8(platform_base::WideToUtf16(wide));
}

inline std::u16string Utf16FromWide(std::wstring_view wide) {
  return std::u16string(wide.begin(), wide.end());
}

inline std::wstring WideFromUtf16(std::u16string_view utf16) {
  return std::wstring(utf16.begin(), utf16.end());
}

}  // namespace win32_engine

#endif  // PLATFORM_ENGINES_WIN32_WIDE_STRINGS_H_
