#include "platform/core/page_dialogs.h"

#include <algorithm>
#include <array>
#include <optional>

#include "platform/base/utf.h"

namespace cef_internal {

namespace {

// A tuple origin of the kind a dialog can name: a scheme with a host.
struct Origin {
  std::string scheme;
  std::string host;
  // -1: the scheme's default port (shown as nothing).
  int port = -1;

  bool operator==(const Origin&) const = default;
};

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

// The origin of |url|, or none when it has no host to name (another
// scheme, no host, a port that is no port).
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

// The origin as browsers show it to say who speaks.
std::string ForDisplay(const Origin& origin) {
  // (Appended piece by piece: GCC 12 warns wrongly about operator+ here.)
  std::string text;
  if (origin.scheme != "http" && origin.scheme != "https") {
    text.append(origin.scheme);
    text.append("://");
  }
  text.append(origin.host);
  if (origin.port != -1) {
    text.push_back(':');
    text.append(std::to_string(origin.port));
  }
  return text;
}

}  // namespace

std::u16string DialogSpeaker(std::string_view frame_url,
                             std::string_view main_frame_url) {
  const std::optional<Origin> frame = OriginOf(frame_url);
  const bool main_known = !main_frame_url.empty();
  const std::optional<Origin> main =
      main_known ? OriginOf(main_frame_url) : std::nullopt;
  if (frame) {
    const std::u16string shown = platform_base::Utf8ToUtf16(ForDisplay(*frame));
    if (!main_known || main == frame)
      return shown + u" says";
    return u"An embedded page at " + shown + u" says";
  }
  // A frame with no host to show inside a page that has one is not the
  // page itself.
  if (main)
    return u"An embedded page on this page says";
  return u"This page says";
}

PageDialogPolicy::Decision PageDialogPolicy::Admit(Kind kind) {
  if (kind == Kind::kLeave)
    return stopped_ ? Decision::kLeave : Decision::kShow;
  if (stopped_ || closing_)
    return Decision::kCancel;
  return ++shown_ >= 2 ? Decision::kShowWithStop : Decision::kShow;
}

void PageDialogPolicy::OnAnswered(bool stop_more) {
  if (stop_more)
    stopped_ = true;
}

void PageDialogPolicy::OnNewDocument() {
  shown_ = 0;
  stopped_ = false;
}

}  // namespace cef_internal
