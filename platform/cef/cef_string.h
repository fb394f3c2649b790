// CefString: the framework's text type. UTF-16 inside; converts to and from
// UTF-8 and wide text by the rules of platform/base/utf.h: ill-formed input
// (invalid UTF-8, lone surrogates) becomes U+FFFD, one replacement per
// maximal ill-formed subsequence; nothing is dropped or truncated.

#ifndef PLATFORM_CEF_CEF_STRING_H_
#define PLATFORM_CEF_CEF_STRING_H_

#include <compare>
#include <string>
#include <string_view>

class CefString {
 public:
  CefString() = default;
  // From UTF-8.
  CefString(const char* utf8);
  CefString(const std::string& utf8);
  CefString(std::string_view utf8);
  // From wide text: UTF-16 where wchar_t has 16 bits, UTF-32 elsewhere.
  CefString(const wchar_t* wide);
  CefString(const std::wstring& wide);
  // From UTF-16, taken as it is (lone surrogates are kept until converted).
  CefString(const char16_t* utf16);
  CefString(std::u16string utf16);

  // UTF-8 form.
  std::string ToString() const;
  // Wide form.
  std::wstring ToWString() const;
  // UTF-16 form.
  const std::u16string& ToString16() const { return text_; }

  const char16_t* c_str() const { return text_.c_str(); }
  size_t length() const { return text_.length(); }
  size_t size() const { return text_.size(); }
  bool empty() const { return text_.empty(); }
  void clear() { text_.clear(); }

  friend bool operator==(const CefString&, const CefString&) = default;
  friend auto operator<=>(const CefString&, const CefString&) = default;

 private:
  std::u16string text_;
};

#endif  // PLATFORM_CEF_CEF_STRING_H_
