#include "platform/core/permissions.h"

#include <optional>

#include "platform/core/origins.h"

namespace cef_internal {

namespace {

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

std::vector<std::string_view> PermissionPolicyFeatures(PermissionKind kind) {
  switch (kind) {
    case PermissionKind::kLocation:
      return {"geolocation"};
    case PermissionKind::kCamera:
      return {"camera"};
    case PermissionKind::kMicrophone:
      return {"microphone"};
    case PermissionKind::kCameraAndMicrophone:
      return {"camera", "microphone"};
    case PermissionKind::kScreenCapture:
      return {"display-capture"};
    // Notifications are no policy's to give: browsers refuse them to
    // frames of other origins outright.
    case PermissionKind::kNotifications:
    case PermissionKind::kPointerLock:
    case PermissionKind::kClipboardRead:
    case PermissionKind::kOther:
      break;
  }
  return {};
}

std::u16string PermissionQuestion(const PermissionRequest& request) {
  std::u16string who = OriginForDisplay(request.origin);
  if (who.empty())
    who = u"This page";
  const std::string top = OriginKey(request.top_level);
  if (!top.empty() && top != OriginKey(request.origin)) {
    // The user knows the window by its page; the frame's origin alone
    // would not say where the request came from.
    who += u" (embedded in " + OriginForDisplay(request.top_level) + u")";
  }
  return who + u" wants to " + WantsTo(request.kind);
}

PermissionDecision PermissionAnswers::Decide(const PermissionRequest& request,
                                             bool available) const {
  if (!IsAskedPermission(request.kind) || !available)
    return PermissionDecision::kBlock;
  const std::string key = OriginKey(request.origin);
  const std::string top = OriginKey(request.top_level);
  // A page without an origin of its own cannot be told apart from any
  // other: it is never asked about.
  if (key.empty() || top.empty())
    return PermissionDecision::kBlock;
  // A third party's frame asks only what the page lets it, and is never
  // asked about notifications: a hundred frames of ads would otherwise
  // put a hundred questions to the user over the page's own.
  if (!request.allowed_by_policy)
    return PermissionDecision::kBlock;
  if (key != top && request.kind == PermissionKind::kNotifications)
    return PermissionDecision::kBlock;
  auto answer_for = [&](PermissionKind one) -> std::optional<PermissionAnswer> {
    auto it = answers_.find({key, top, one});
    if (it == answers_.end())
      return std::nullopt;
    return it->second;
  };
  if (request.kind == PermissionKind::kCameraAndMicrophone) {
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
  const auto answer = answer_for(request.kind);
  if (!answer)
    return PermissionDecision::kAsk;
  return *answer == PermissionAnswer::kAllow ? PermissionDecision::kAllow
                                             : PermissionDecision::kBlock;
}

void PermissionAnswers::Remember(const PermissionRequest& request,
                                 PermissionAnswer answer) {
  const std::string key = OriginKey(request.origin);
  const std::string top = OriginKey(request.top_level);
  if (key.empty() || top.empty() || !IsAskedPermission(request.kind))
    return;
  if (request.kind == PermissionKind::kCameraAndMicrophone) {
    answers_[{key, top, PermissionKind::kCamera}] = answer;
    answers_[{key, top, PermissionKind::kMicrophone}] = answer;
    return;
  }
  answers_[{key, top, request.kind}] = answer;
}

}  // namespace cef_internal
