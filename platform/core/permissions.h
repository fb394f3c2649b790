// The rules every engine follows when a page asks to use something of the
// user's (notifications, location, camera, microphone, ...): which requests
// the user is asked about and which are refused without asking, what the
// question says, and the answers the user gave during this run. The
// engines show the question and hand the answer to their browser; the
// rules are here, once.
//
// Nothing is granted without the user's yes; every request is answered;
// nothing is kept beyond the run (the program keeps no state).

#ifndef PLATFORM_CORE_PERMISSIONS_H_
#define PLATFORM_CORE_PERMISSIONS_H_

#include <map>
#include <string>
#include <string_view>
#include <utility>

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

// The question for |kind|, naming who asks as browsers show an origin
// ("127.0.0.1:8731 wants to show notifications"); |origin| is the
// requesting page's address or origin.
std::u16string PermissionQuestion(std::string_view origin,
                                  PermissionKind kind);

// The texts of the question bar's controls, with their access keys.
inline constexpr char16_t kPermissionAllowLabel[] = u"&Allow";
inline constexpr char16_t kPermissionBlockLabel[] = u"&Block";
// The bar's close button: closing the question blocks the request.
inline constexpr char16_t kPermissionCloseTip[] = u"Close (Block)";

// The answers the user gave during this run, by origin, and the decision
// they lead to. One for the whole program, kept by the engine.
class PermissionAnswers {
 public:
  // What becomes of a request of |origin| for |kind|. |available|: the
  // machine can give what is asked for (a notification service runs, a
  // location source answers); without it the request is refused without
  // asking, and nothing is remembered.
  PermissionDecision Decide(std::string_view origin,
                            PermissionKind kind,
                            bool available) const;

  // The user answered a request of |origin| for |kind|; the answer holds
  // for the origin's later requests of that kind during this run. An
  // answer about camera and microphone together holds for each of them.
  void Remember(std::string_view origin,
                PermissionKind kind,
                PermissionAnswer answer);

 private:
  std::map<std::pair<std::string, PermissionKind>, PermissionAnswer>
      answers_;
};

}  // namespace cef_internal

#endif  // PLATFORM_CORE_PERMISSIONS_H_
