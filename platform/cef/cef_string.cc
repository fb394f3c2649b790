/*
 * Brings each accepted form of text to one UTF-16 string at construction and converts it back on
 * request. Only the UTF-16 text is kept, so ToString and ToWString convert anew on each call.
 */
#include "platform/cef/cef_string.h"

#include <utility>

#include "platform/base/utf.h"

// A null pointer is taken as empty text rather than a fault: callers pass
// C strings straight from outside.
CefString::CefString(const char* utf8)
    : text_(utf8 ? platform_base::Utf8ToUtf16(utf8) : std::u16string()) {}

CefString::CefString(const std::string& utf8)
    : text_(platform_base::Utf8ToUtf16(utf8)) {}

CefString::CefString(std::string_view utf8)
    : text_(platform_base::Utf8ToUtf16(utf8)) {}

CefString::CefString(const wchar_t* wide)
    : text_(wide ? platform_base::WideToUtf16(wide) : std::u16string()) {}

CefString::CefString(const std::wstring& wide)
    : text_(platform_base::WideToUtf16(wide)) {}

// The text ends at the first zero unit; text with embedded zeros needs the std::u16string
// constructor.
CefString::CefString(const char16_t* utf16)
    : text_(utf16 ? std::u16string(utf16) : std::u16string()) {}

CefString::CefString(std::u16string utf16) : text_(std::move(utf16)) {}

std::string CefString::ToString() const {
  return platform_base::Utf16ToUtf8(text_);
}

std::wstring CefString::ToWString() const {
  return platform_base::Utf16ToWide(text_);
}
