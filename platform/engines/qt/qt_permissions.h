// A page's requests to use something of the user's (notifications,
// location, camera, microphone, ...), answered as the core's rules say
// (platform/core/permissions.h): every request is answered, the user is
// asked in a bar across the top of the page's window (Allow / Block; its
// close button blocks), and the answer holds for the origin until the
// program ends.
//
// What Qt WebEngine 6.4 gives, and what follows:
// - featurePermissionRequested may be answered at any time later, so the
//   question waits for the user without holding up any page.
// - Qt says nothing when the document that asked goes (no cancel signal
//   on a reload or another address): its questions are taken down when the
//   page's next document has loaded, and answered "blocked" so that the
//   page's later requests (camera and microphone wait in one line per page)
//   are not held behind them.
// - Notifications are asked about only while a notification service
//   answers on the session bus (qt_notifications.h); location only while
//   the system bus is there, through which Qt's location source (GeoClue)
//   answers: without it, the page would wait for a position forever.
//   Camera and microphone: Chromium answers a page on a machine without
//   such a device itself ("NotFoundError") and asks nothing.
// - Clipboard reading is not a request in Qt 6.4 but a setting for every
//   page at once; it stays off (the page hears "NotAllowedError"). Writing
//   is allowed to a page that has the keys, as in browsers (qt_engine.cc).

#ifndef PLATFORM_ENGINES_QT_QT_PERMISSIONS_H_
#define PLATFORM_ENGINES_QT_QT_PERMISSIONS_H_

#include <QPointer>
#include <QUrl>
#include <QWebEnginePage>

#include <deque>
#include <functional>
#include <map>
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
    cef_internal::PermissionKind kind;
    // |origin| as text, for the core.
    std::string origin_text;
    // The document of the page that asked.
    int document = 0;
  };

  struct Page {
    QPointer<QWebEnginePage> page;
    // Questions not answered yet, the one shown first.
    std::deque<Request> waiting;
    // The question shown, a child of the window.
    QPointer<QWidget> bar;
    // Counts the page's documents, from the start of each load.
    int document = 0;
  };

  void OnRequested(cef_engine::BrowserId browser,
                   const QUrl& origin,
                   QWebEnginePage::Feature feature);
  // Answers or queues |request| once it is known whether the machine can
  // give what it asks for.
  void Decide(cef_engine::BrowserId browser,
              const Request& request,
              bool available);
  // The page's document that started loading last has replaced the one
  // before.
  void OnDocumentLoaded(cef_engine::BrowserId browser);
  // Shows the first waiting question of the browser, if it has none shown.
  void ShowNext(cef_engine::BrowserId browser);
  void TakeDownBar(Page& page);
  // The user answered the question shown for |browser|.
  void OnAnswered(cef_engine::BrowserId browser,
                  cef_internal::PermissionAnswer answer);
  // Answers each waiting request that the answers given now settle.
  void SettleWaiting(cef_engine::BrowserId browser);
  static void Reply(QWebEnginePage* page, const Request& request, bool allow);

  DesktopNotifications* notifications_;
  std::function<TopLevelWindow*(cef_engine::BrowserId)> window_of_;
  cef_internal::PermissionAnswers answers_;
  std::map<cef_engine::BrowserId, Page> pages_;
};

}  // namespace qt_engine

#endif  // PLATFORM_ENGINES_QT_QT_PERMISSIONS_H_
