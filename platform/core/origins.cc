#include "platform/core/origins.h"

#include <algorithm>
#include <array>

#include "platform/base/utf.h"

namespace cef_internal {

namespace {

struct SchemePort {
  std::string_view scheme;
  int port;
};

// The special schemes whose addresses carry a host, with their default
// ports; every other scheme has no host to show (file: has one at times,
// but browsers do not name it).
constexpr std::array<SchemePort, 5> kHostSchemes = {{
    {"http", 80},
    {"https", 443},
    {"ws", 80},
    {"wss", 443},
    {"ftp", 21},
}};

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// "host" or "host:port", as an origin gives them.
void AppendHostAndPort(const Origin& origin, std::string& text) {
  // (Appended piece by piece: GCC 12 warns wrongly about operator+ here.)
  text.append(origin.host);
  if (origin.port != -1) {
    text.push_back(':');
    text.append(std::to_string(origin.port));
  }
}

}  // namespace

std::optional<Origin> OriginOf(std::string_view url) {
  const size_t colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0)
    return std::nullopt;
  const std::string scheme = Lower(url.substr(0, colon));
  std::string_view rest = url.substr(colon + 1);
  // A blob: or filesystem: address belongs to the origin it names.
  if (scheme == "blob" || scheme == "filesystem")
    return OriginOf(rest);
  auto known = std::find_if(
      kHostSchemes.begin(), kHostSchemes.end(),
      [&](const SchemePort& entry) { return entry.scheme == scheme; });
  if (known == kHostSchemes.end())
    return std::nullopt;
  // Browsers read a backslash as a slash in these addresses.
  size_t start = 0;
  while (start < rest.size() && start < 2 &&
         (rest[start] == '/' || rest[start] == '\\')) {
    ++start;
  }
  if (start != 2)
    return std::nullopt;
  std::string_view authority = rest.substr(start);
  authority = authority.substr(0, authority.find_first_of("/\\?#"));
  // Whoever signs in is no part of the origin.
  if (const size_t at = authority.rfind('@'); at != std::string_view::npos)
    authority.remove_prefix(at + 1);

  std::string_view host = authority;
  std::string_view port_text;
  if (authority.starts_with('[')) {
    const size_t close = authority.find(']');
    if (close == std::string_view::npos)
      return std::nullopt;
    host = authority.substr(0, close + 1);
    std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':')
        return std::nullopt;
      port_text = after.substr(1);
    }
  } else if (const size_t port_colon = authority.rfind(':');
             port_colon != std::string_view::npos) {
    host = authority.substr(0, port_colon);
    port_text = authority.substr(port_colon + 1);
  }
  if (host.empty())
    return std::nullopt;

  Origin origin{scheme, Lower(host), -1};
  if (!port_text.empty()) {
    int port = 0;
    for (char c : port_text) {
      if (c < '0' || c > '9')
        return std::nullopt;
      port = port * 10 + (c - '0');
      if (port > 65535)
        return std::nullopt;
    }
    if (port != known->port)
      origin.port = port;
  }
  return origin;
}

std::string ForDisplay(const Origin& origin) {
  std::string text;
  if (origin.scheme != "http" && origin.scheme != "https") {
    text.append(origin.scheme);
    text.append("://");
  }
  AppendHostAndPort(origin, text);
  return text;
}

std::u16string OriginForDisplay(std::string_view url) {
  const std::optional<Origin> origin = OriginOf(url);
  return origin ? platform_base::Utf8ToUtf16(ForDisplay(*origin))
                : std::u16string();
}

std::string OriginKey(std::string_view url) {
  const std::optional<Origin> origin = OriginOf(url);
  if (!origin)
    return std::string();
  std::string key;
  key.append(origin->scheme);
  key.append("://");
  AppendHostAndPort(*origin, key);
  return key;
}

}  // namespace cef_internal
