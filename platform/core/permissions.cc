#include "platform/core/permissions.h"

#include <optional>

#include "platform/base/utf.h"

namespace cef_internal {

namespace {

struct Origin {
  std::string scheme;
  std::string host;
  // 0: the scheme's default port.
  int port = 0;
};

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

int DefaultPort(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws")
    return 80;
  if (scheme == "https" || scheme == "wss")
    return 443;
  return 0;
}

// The origin of a hierarchical address ("scheme://[user@]host[:port]/...").
std::optional<Origin> OriginOf(std::string_view url) {
  const size_t colon = url.find("://");
  if (colon == std::string_view::npos || colon == 0)
    return std::nullopt;
  Origin origin;
  origin.scheme = Lower(url.substr(0, colon));
  std::string_view authority = url.substr(colon + 3);
  authority = authority.substr(0, authority.find_first_of("/?#"));
  if (const size_t at = authority.rfind('@'); at != std::string_view::npos)
    authority.remove_prefix(at + 1);
  std::string_view port_text;
  const size_t close = authority.rfind(']');
  const size_t port_colon = authority.rfind(':');
  if (port_colon != std::string_view::npos &&
      (close == std::string_view::npos || port_colon > close)) {
    port_text = authority.substr(port_colon + 1);
    authority = authority.substr(0, port_colon);
  }
  if (authority.empty())
    return std::nullopt;
  origin.host = Lower(authority);
  if (!port_text.empty()) {
    int port = 0;
    for (char c : port_text) {
      if (c < '0' || c > '9' || port > 65535)
        return std::nullopt;
      port = port * 10 + (c - '0');
    }
    if (port > 65535)
      return std::nullopt;
    if (port != DefaultPort(origin.scheme))
      origin.port = port;
  }
  return origin;
}

const char16_t* WantsTo(PermissionKind kind) {
  switch (kind) {
    case PermissionKind::kNotifications:
      return u"show notifications";
    case PermissionKind::kLocation:
      return u"know your location";
    case PermissionKind::kCamera:
      return u"use your camera";
    case PermissionKind::kMicrophone:
      return u"use your microphone";
    case PermissionKind::kCameraAndMicrophone:
      return u"use your camera and microphone";
    case PermissionKind::kScreenCapture:
      return u"share your screen";
    case PermissionKind::kPointerLock:
      return u"hide and capture your mouse pointer";
    case PermissionKind::kClipboardRead:
      return u"see text and images copied to the clipboard";
    case PermissionKind::kOther:
      break;
  }
  return u"use something of your computer";
}

}  // namespace

bool IsAskedPermission(PermissionKind kind) {
  switch (kind) {
    case PermissionKind::kNotifications:
    case PermissionKind::kLocation:
    case PermissionKind::kCamera:
    case PermissionKind::kMicrophone:
    case PermissionKind::kCameraAndMicrophone:
      return true;
    // Screen sharing would share the whole screen with no choice of what
    // to show; the pointer lock comes without a way out that the user is
    // told about; the clipboard can only be opened to every page at once.
    case PermissionKind::kScreenCapture:
    case PermissionKind::kPointerLock:
    case PermissionKind::kClipboardRead:
    case PermissionKind::kOther:
      return false;
  }
  return false;
}

std::u16string PermissionQuestion(std::string_view origin,
                                  PermissionKind kind) {
  std::u16string who = OriginForDisplay(origin);
  if (who.empty())
    who = u"This page";
  return who + u" wants to " + WantsTo(kind);
}

std::u16string OriginForDisplay(std::string_view url) {
  const std::optional<Origin> origin = OriginOf(url);
  if (!origin)
    return std::u16string();
  std::string text;
  if (origin->scheme != "http" && origin->scheme != "https")
    text = origin->scheme + "://";
  text += origin->host;
  if (origin->port != 0)
    text += ":" + std::to_string(origin->port);
  return platform_base::Utf8ToUtf16(text);
}

PermissionDecision PermissionAnswers::Decide(std::string_view origin,
                                             PermissionKind kind,
                                             bool available) const {
  if (!IsAskedPermission(kind) || !available)
    return PermissionDecision::kBlock;
  const std::string key = Key(origin);
  // A page without an origin of its own cannot be told apart from any
  // other: it is never asked about.
  if (key.empty())
    return PermissionDecision::kBlock;
  auto answer_for = [&](PermissionKind one) -> std::optional<PermissionAnswer> {
    auto it = answers_.find({key, one});
    if (it == answers_.end())
      return std::nullopt;
    return it->second;
  };
  if (kind == PermissionKind::kCameraAndMicrophone) {
    const auto camera = answer_for(PermissionKind::kCamera);
    const auto microphone = answer_for(PermissionKind::kMicrophone);
    if (camera == PermissionAnswer::kBlock ||
        microphone == PermissionAnswer::kBlock) {
      return PermissionDecision::kBlock;
    }
    if (camera && microphone)
      return PermissionDecision::kAllow;
    return PermissionDecision::kAsk;
  }
  const auto answer = answer_for(kind);
  if (!answer)
    return PermissionDecision::kAsk;
  return *answer == PermissionAnswer::kAllow ? PermissionDecision::kAllow
                                             : PermissionDecision::kBlock;
}

void PermissionAnswers::Remember(std::string_view origin,
                                 PermissionKind kind,
                                 PermissionAnswer answer) {
  const std::string key = Key(origin);
  if (key.empty() || !IsAskedPermission(kind))
    return;
  if (kind == PermissionKind::kCameraAndMicrophone) {
    answers_[{key, PermissionKind::kCamera}] = answer;
    answers_[{key, PermissionKind::kMicrophone}] = answer;
    return;
  }
  answers_[{key, kind}] = answer;
}

// static
std::string PermissionAnswers::Key(std::string_view url) {
  const std::optional<Origin> origin = OriginOf(url);
  if (!origin)
    return std::string();
  int port = origin->port ? origin->port : DefaultPort(origin->scheme);
  return origin->scheme + "://" + origin->host + ":" + std::to_string(port);
}

}  // namespace cef_internal
