// A page's requests to use something of the user's (notifications,
// location, camera, microphone, ...), answered as the core's rules say
// (platform/core/permissions.h): every request is answered, the user is
// asked in a bar across the top of the page's window (Allow / Block; its
// close button blocks), and the answer holds for the origin inside its
// top-level page's origin until the program ends. The bar has no access
// keys: F6 takes the keys to it, Enter answers with the button that has
// them, Esc blocks; or the mouse.
//
// What Qt WebEngine 6.4 gives, and what follows:
// - featurePermissionRequested may be answered at any time later, so the
//   question waits for the user without holding up any page.
// - Qt names only the requesting frame's origin, not the frame, and asks
//   about camera and microphone for any frame whatever its permissions
//   policy (location it refuses itself). What the policy allows is read
//   from the top-level document, in a script world of the engine's own
//   that the page cannot see or change: the iframe elements' policy
//   (iframe.featurePolicy), through every frame the top-level document can
//   reach. A frame deeper inside a frame of another origin cannot be
//   reached, and is refused. Frames of one origin cannot be told apart:
//   where the page allows one of them, the others' requests are asked
//   about too (in the same words, and answered for all of them).
// - Qt says nothing when the document that asked goes (no cancel signal
//   on a reload, another address or a frame taken out): the question shown
//   is checked every second against the document it came from (still
//   there, and for a frame, still allowed by a frame element of the page);
//   once it has gone the question is taken down and answered "blocked",
//   and nothing is remembered of it. Requests still waiting from a
//   document before the page's last are dropped when the next has loaded.
//   Blocked, so that the page's later requests (camera and microphone wait
//   in one line per page) are not held behind them.
// - Notifications are asked about only while a notification service
//   answers on the session bus (qt_notifications.h); location only while
//   the system bus is there, through which Qt's location source (GeoClue)
//   answers: without it, the page would wait for a position forever.
//   Camera and microphone: Chromium answers a page on a machine without
//   such a device itself ("NotFoundError") and asks nothing.
// - Clipboard reading is not a request in Qt 6.4 but a setting for every
//   page at once; it stays off (the page hears "NotAllowedError"). Writing
//   is allowed only in answer to the user's click or key (qt_clipboard.h).

#ifndef PLATFORM_ENGINES_QT_QT_PERMISSIONS_H_
#define PLATFORM_ENGINES_QT_QT_PERMISSIONS_H_

#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/core/engine.h"
#include "platform/core/permissions.h"

class QWidget;

namespace qt_engine {

class DesktopNotifications;
class TopLevelWindow;

class PermissionRequests {
 public:
  // |window_of| answers the window that shows a browser (null: none yet).
  PermissionRequests(
      DesktopNotifications* notifications,
      std::function<TopLevelWindow*(cef_engine::BrowserId)> window_of);
  PermissionRequests(const PermissionRequests&) = delete;
  PermissionRequests& operator=(const PermissionRequests&) = delete;
  ~PermissionRequests();

  // Answers the requests of |page|, which shows |browser|, from now on.
  void Watch(cef_engine::BrowserId browser, QWebEnginePage* page);
  // The browser is shown in a window (another one, maybe): its question
  // is asked there.
  void OnShown(cef_engine::BrowserId browser);
  // The user asks to close the browser's window: its questions are
  // answered "blocked", and nothing is remembered of them.
  void OnCloseRequested(cef_engine::BrowserId browser);
  // The browser goes: its questions are taken down unanswered.
  void Forget(cef_engine::BrowserId browser);

 private:
  struct Request {
    QUrl origin;
    QWebEnginePage::Feature feature;
    // Who asks inside which page, for the core.
    cef_internal::PermissionRequest asked;
    // The document of the page that asked, as counted by Page::document.
    int document = 0;
    // The top-level document that was shown when it asked, as the
    // engine's script world names it.
    QString document_id;
  };

  struct Page {
    QPointer<QWebEnginePage> page;
    // Questions not answered yet, the one shown first.
    std::deque<Request> waiting;
    // The question shown, a child of the window.
    QPointer<QWidget> bar;
    // Counts the page's documents, from the start of each load.
    int document = 0;
    // While a question is shown: checks that who asked is still there.
    QPointer<QTimer> still_there;
    // An answer waits for the check that who asked is still there: the
    // next question waits for it.
    bool answering = false;
  };

  // What the top-level document says of a request: the page's address,
  // which document it is, and whether its permissions policy allows the
  // requesting origin the request's features.
  struct Probe {
    QString top_level;
    QString document_id;
    bool allowed = false;
  };

  void OnRequested(cef_engine::BrowserId browser,
                   const QUrl& origin,
                   QWebEnginePage::Feature feature);
  // Asks the top-level document of |page| about a request of |origin| for
  // |kind|; |done| gets the answer, or nothing when none came (the page
  // went, or it took too long).
  // |done| is not called once this object has gone (Qt calls a page's
  // pending script callbacks when the page goes, which may be after).
  void ProbePage(QWebEnginePage* page,
                 const QUrl& origin,
                 cef_internal::PermissionKind kind,
                 std::function<void(const Probe*)> done);
  // The page's top-level document has said where |request| comes from.
  void OnProbed(cef_engine::BrowserId browser, const Request& request);
  // The page took back a request (Qt's cancel signal).
  void OnCanceled(cef_engine::BrowserId browser,
                  const QUrl& origin,
                  QWebEnginePage::Feature feature);
  // Checks that the document or frame of the question shown is still
  // there; once it is not, the question goes, blocked and not remembered.
  void CheckStillThere(cef_engine::BrowserId browser);
  // Takes down the question shown, answered "blocked" and not remembered.
  void DropShown(cef_engine::BrowserId browser);
  // Answers or queues |request| once it is known whether the machine can
  // give what it asks for.
  void Decide(cef_engine::BrowserId browser,
              const Request& request,
              bool available);
  // The page's document that started loading last has replaced the one
  // before.
  void OnDocumentLoaded(cef_engine::BrowserId browser);
  // Takes the waiting requests that |goes| answers true for (it answers
  // them as it needs to) out of the browser's queue, the question shown
  // with its request, and shows the next.
  void DropWaiting(cef_engine::BrowserId browser,
                   const std::function<bool(const Request&)>& goes);
  // Shows the first waiting question of the browser, if it has none shown.
  void ShowNext(cef_engine::BrowserId browser);
  void TakeDownBar(Page& page);
  // The user answered the question shown for |browser|: the answer counts
  // once it is known that who asked is still there.
  void OnAnswered(cef_engine::BrowserId browser,
                  cef_internal::PermissionAnswer answer);
  // The answer to |asked|, the question shown for |browser|, counts.
  void ApplyAnswer(cef_engine::BrowserId browser,
                   const Request& asked,
                   cef_internal::PermissionAnswer answer);
  // Answers each waiting request that the answers given now settle.
  void SettleWaiting(cef_engine::BrowserId browser);
  static void Reply(QWebEnginePage* page, const Request& request, bool allow);

  DesktopNotifications* notifications_;
  std::function<TopLevelWindow*(cef_engine::BrowserId)> window_of_;
  cef_internal::PermissionAnswers answers_;
  std::map<cef_engine::BrowserId, Page> pages_;
  // Expires with this object, for the callbacks that may outlive it.
  std::shared_ptr<char> alive_ = std::make_shared<char>();
};

}  // namespace qt_engine

#endif  // PLATFORM_ENGINES_QT_QT_PERMISSIONS_H_
