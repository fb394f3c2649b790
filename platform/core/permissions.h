// The rules every engine follows when a page asks to use something of the
// user's (notifications, location, camera, microphone, ...): which requests
// the user is asked about and which are refused without asking, what the
// question says, and the answers the user gave during this run. The
// engines show the question and hand the answer to their browser; the
// rules are here, once.
//
// Nothing is granted without the user's yes; every request is answered;
// nothing is kept beyond the run (the program keeps no state). A frame of
// another origin than the page it is in asks only what the page's
// permissions policy lets it (an iframe's allow="camera"), and what the
// user answers it holds for that origin inside that page's origin only.

#ifndef PLATFORM_CORE_PERMISSIONS_H_
#define PLATFORM_CORE_PERMISSIONS_H_

#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace cef_internal {

// What a page asks to use.
enum class PermissionKind {
  kNotifications,
  kLocation,
  kCamera,
  kMicrophone,
  // One request for both, answered as one.
  kCameraAndMicrophone,
  // Sharing the screen or a window.
  kScreenCapture,
  // Hiding and capturing the mouse pointer.
  kPointerLock,
  kClipboardRead,
  // Anything an engine does not name.
  kOther,
};

enum class PermissionAnswer { kAllow, kBlock };

// A page's request, as the engine saw it.
struct PermissionRequest {
  // The address or origin of the frame that asks.
  std::string origin;
  // The address of the top-level page that the frame is in (the same
  // page, when the top-level document asks).
  std::string top_level;
  PermissionKind kind = PermissionKind::kOther;
  // The page's permissions policy allows the frame each of
  // PermissionPolicyFeatures(kind) (by default only frames of the
  // top-level page's own origin have them). Kinds that no policy names
  // pass true.
  bool allowed_by_policy = true;
};

// What becomes of a page's request.
enum class PermissionDecision {
  // Ask the user.
  kAsk,
  // Answer at once, as the user answered this origin before.
  kAllow,
  kBlock,
};

// Whether the user is ever asked about |kind|. The user is asked about
// notifications, location, camera and microphone; every other kind is
// refused without asking.
bool IsAskedPermission(PermissionKind kind);

// The names the permissions policy gives |kind| ("camera", "geolocation"),
// each of which a frame must be allowed; none for kinds that no policy
// names.
std::vector<std::string_view> PermissionPolicyFeatures(PermissionKind kind);

// The question for the request, naming who asks as browsers show an
// origin ("127.0.0.1:8731 wants to show notifications"), and the page
// around a frame of another origin ("meet.example (embedded in
// app.example) wants to use your camera").
std::u16string PermissionQuestion(const PermissionRequest& request);

// The texts of the question bar's controls. They have no access keys: a
// page can ask its user to press any key, and no key the page could name
// may answer the question.
inline constexpr char16_t kPermissionAllowLabel[] = u"Allow";
inline constexpr char16_t kPermissionBlockLabel[] = u"Block";
// The bar's close button: closing the question blocks the request.
inline constexpr char16_t kPermissionCloseTip[] = u"Close (Block)";

// The answers the user gave during this run, by requesting origin and
// top-level origin, and the decision they lead to. One for the whole
// program, kept by the engine.
class PermissionAnswers {
 public:
  // What becomes of |request|. |available|: the machine can give what is
  // asked for (a notification service runs, a location source answers);
  // without it the request is refused without asking, and nothing is
  // remembered. A frame of another origin than its top-level page is
  // refused unasked unless the policy allows it; notifications never.
  PermissionDecision Decide(const PermissionRequest& request,
                            bool available) const;

  // The user answered |request|; the answer holds for the same origin's
  // later requests of that kind inside the same top-level origin during
  // this run. An answer about camera and microphone together holds for
  // each of them.
  void Remember(const PermissionRequest& request, PermissionAnswer answer);

 private:
  // Requesting origin, top-level origin, kind.
  using Key = std::tuple<std::string, std::string, PermissionKind>;
  std::map<Key, PermissionAnswer> answers_;
};

}  // namespace cef_internal

#endif  // PLATFORM_CORE_PERMISSIONS_H_
