// Encoders of the framework.

#ifndef PLATFORM_CEF_CEF_PARSER_H_
#define PLATFORM_CEF_CEF_PARSER_H_

#include <cstddef>
#include <string>

#include "platform/cef/cef_string.h"

// Base64 (standard alphabet, padded) of |data_byte_size| bytes at |data|.
// Null data or a size of 0 gives the empty string.
CefString CefBase64Encode(const void* data, size_t data_byte_size);

// Decodes standard, padded Base64; ill-formed input gives the empty string.
std::string CefBase64Decode(const CefString& data);

// Percent-escapes the UTF-8 form of |text| for use in a URL: every byte but
// ASCII letters, digits and - _ . ! ~ * ' ( ) becomes %XX (upper-case hex).
// With |use_plus| a space becomes + instead of %20.
CefString CefURIEncode(const CefString& text, bool use_plus);

// Reverses CefURIEncode on the UTF-8 form of |text|: %XX escapes become
// bytes (a malformed escape stays as it is), and with |convert_to_space| a +
// becomes a space. Bytes that are not valid UTF-8 become U+FFFD.
CefString CefURIDecode(const CefString& text, bool convert_to_space);

#endif  // PLATFORM_CEF_CEF_PARSER_H_
