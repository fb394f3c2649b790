// The origin of a page's address (scheme, host, port) as the core names it
// to the user and tells one site from another: who speaks in a dialog, who
// asks for a permission, whom a notification or a sign-in comes from.

#ifndef PLATFORM_CORE_ORIGINS_H_
#define PLATFORM_CORE_ORIGINS_H_

#include <optional>
#include <string>
#include <string_view>

namespace cef_internal {

// A tuple origin of the kind the program can name: a scheme with a host.
struct Origin {
  std::string scheme;
  std::string host;
  // -1: the scheme's default port (shown as nothing).
  int port = -1;

  bool operator==(const Origin&) const = default;
};

// The origin of |url| (UTF-8), or none when it has no host to name: a
// scheme other than http, https, ws, wss and ftp, no host, a port that is
// no port. Scheme and host come lower case, a user name is dropped, and a
// blob: or filesystem: address gives the origin inside it.
std::optional<Origin> OriginOf(std::string_view url);

// The origin as browsers show it to say who speaks: no scheme for http and
// https, no default port ("127.0.0.1:8731", "example.org",
// "wss://chat.example.org"). Host names are shown as they come (punycode
// stays punycode).
std::string ForDisplay(const Origin& origin);

// ForDisplay of the origin of |url|; empty when it has none.
std::u16string OriginForDisplay(std::string_view url);

// The origin of |url| as one text that tells sites apart
// ("https://example.org", "http://127.0.0.1:8731"); empty when it has none.
std::string OriginKey(std::string_view url);

}  // namespace cef_internal

#endif  // PLATFORM_CORE_ORIGINS_H_
