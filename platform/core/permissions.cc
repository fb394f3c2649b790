/*
 * Decides what becomes of a page's permission request and words the question put to the user.
 * Decide turns away kinds that are not asked about, things the machine lacks and pages without an
 * origin key, then looks in answers_; with no stored answer it returns kAsk. Remember fills
 * answers_ under the same OriginKey, so an answer given on one page of an origin serves its other
 * pages.
 */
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

std::u16string PermissionQuestion(std::string_view origin,
                                  PermissionKind kind) {
  std::u16string who = OriginForDisplay(origin);
  if (who.empty())
    who = u"This page";
  return who + u" wants to " + WantsTo(kind);
}

PermissionDecision PermissionAnswers::Decide(std::string_view origin,
                                             PermissionKind kind,
                                             bool available) const {
  // Checked before the stored answers, so even an origin the user allowed gets kBlock while
  // |available| is false; its stored answer stays.
  if (!IsAskedPermission(kind) || !available)
    return PermissionDecision::kBlock;
  const std::string key = OriginKey(origin);
  // A page without an origin of its own cannot be told apart from any
  // other: it is never asked about.
  if (key.empty())
    return PermissionDecision::kBlock;
  // Empty means never answered, which must stay distinct from kBlock: the first leads to a
  // question, the second to a refusal.
  auto answer_for = [&](PermissionKind one) -> std::optional<PermissionAnswer> {
    auto it = answers_.find({key, one});
    if (it == answers_.end())
      return std::nullopt;
    return it->second;
  };
  if (kind == PermissionKind::kCameraAndMicrophone) {
    const auto camera = answer_for(PermissionKind::kCamera);
    const auto microphone = answer_for(PermissionKind::kMicrophone);
    // One refusal settles the pair: camera allowed and microphone blocked gives kBlock, as does
    // one blocked and the other never answered.
    if (camera == PermissionAnswer::kBlock ||
        microphone == PermissionAnswer::kBlock) {
      return PermissionDecision::kBlock;
    }
    if (camera && microphone)
      return PermissionDecision::kAllow;
    // With camera allowed and microphone unanswered, the user is asked about both together.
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
  const std::string key = OriginKey(origin);
  if (key.empty() || !IsAskedPermission(kind))
    return;
  // The pair is stored as its two parts and never under its own kind, which is why Decide looks up
  // both. The new answer replaces earlier ones: blocking the pair also blocks a camera allowed
  // before.
  if (kind == PermissionKind::kCameraAndMicrophone) {
    answers_[{key, PermissionKind::kCamera}] = answer;
    answers_[{key, PermissionKind::kMicrophone}] = answer;
    return;
  }
  answers_[{key, kind}] = answer;
}

}  // namespace cef_internal
