// The page's own dialogs (alert, confirm, prompt and the "Leave site?"
// question) for one page, drawn with Qt; when they are shown and who says
// them are the core's rules (platform/core/page_dialogs.h).
//
// What Qt WebEngine 6.4 Widgets allows, and what follows:
// - Qt asks for each dialog through a virtual function of the page that
//   must return the answer, from inside the browser's own task that handles
//   the page's request. No public API (and no exported function that could
//   be overridden: the library binds its own calls) lets the answer come
//   later, so the dialog waits in a nested event loop (WindowDialogs::Exec).
// - Chromium runs none of its browser-process tasks inside a nested loop
//   that one of its tasks started. While a page dialog is open every page is
//   paused: no network request leaves any window (all pass through that
//   thread in Qt WebEngine), no caption follows a title, and closing another
//   window takes effect once the dialog is answered. Measured with a page
//   polling its server every 0.3 s in a second window of another site: 10
//   requests in 3 s before, 0 in 5 s while an alert was open, the queued
//   ones flushed within a second after it. Qt windows themselves stay live:
//   they repaint, move and take close requests.
// - So the dialogs keep the user in control instead: a close request on
//   the window dismisses them (WindowDialogs), the page's further dialogs
//   are answered at once until the close is settled, and from the second
//   dialog of a document on the user may stop the page from opening more.
// - Qt asks the beforeunload question through javaScriptConfirm too, with a
//   fixed text of its own that any page could pass to confirm(). The
//   engine has Qt translate that text into a mark of its own, made anew for
//   each run, which no page can know (IsLeaveQuestion): a page's confirm()
//   stays a confirm() whatever it says.

#ifndef PLATFORM_ENGINES_QT_QT_PAGE_DIALOGS_H_
#define PLATFORM_ENGINES_QT_QT_PAGE_DIALOGS_H_

#include <QString>

#include "platform/core/page_dialogs.h"

class QUrl;
class QWebEnginePage;

namespace qt_engine {

class WindowDialogs;

class PageDialogs {
 public:
  // |page| owns this object, and |window_dialogs|, which shows the dialogs.
  PageDialogs(QWebEnginePage* page, WindowDialogs* window_dialogs);
  PageDialogs(const PageDialogs&) = delete;
  PageDialogs& operator=(const PageDialogs&) = delete;
  ~PageDialogs();

  // The page's alert(), confirm() and prompt() from a frame of
  // |security_origin|: each returns once the user answered, or at once (as
  // cancelled) while the page may not open dialogs. Prompt fills |text|
  // when it answers true.
  void Alert(const QUrl& security_origin, const QString& message);
  bool Confirm(const QUrl& security_origin, const QString& message);
  bool Prompt(const QUrl& security_origin,
              const QString& message,
              const QString& default_text,
              QString* text);
  // The page's beforeunload question: whether to leave it. A page whose
  // dialogs the user stopped is left without asking.
  bool AskToLeave();

  // The page shows another document: its dialogs count from none again and
  // may be shown again.
  void OnNewDocument() { policy_.OnNewDocument(); }

  // Makes Qt hand the beforeunload question over with this run's mark.
  // Once, after the application exists.
  static void MarkLeaveQuestion();
  // Whether |message|, given to javaScriptConfirm, is Qt's beforeunload
  // question rather than a page's confirm().
  static bool IsLeaveQuestion(const QString& message);

 private:
  using Kind = cef_internal::PageDialogPolicy::Kind;

  // Shows a dialog of |kind|, if the rules let it, and waits for the
  // answer. |text| holds the prompt's default text and receives its answer.
  bool Run(Kind kind,
           const QUrl& security_origin,
           const QString& message,
           QString* text);

  QWebEnginePage* page_;
  WindowDialogs* window_dialogs_;
  cef_internal::PageDialogPolicy policy_;
};

}  // namespace qt_engine

#endif  // PLATFORM_ENGINES_QT_QT_PAGE_DIALOGS_H_
