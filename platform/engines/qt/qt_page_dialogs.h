// The page's own dialogs (alert, confirm, prompt and the "Leave site?"
// question) for one page, with the controls a user needs against a page
// that abuses them.
//
// What Qt WebEngine 6.4 Widgets allows, and what follows:
// - Qt asks for each dialog through a virtual function of the page that
//   must return the answer, from inside the browser's own task that handles
//   the page's request. No public API (and no exported function that could
//   be overridden: the library binds its own calls) lets the answer come
//   later, so the dialog waits in a nested event loop.
// - Chromium runs none of its browser-process tasks inside a nested loop
//   that one of its tasks started. While a page dialog is open every page is
//   paused: no network request leaves any window (all pass through that
//   thread in Qt WebEngine), no caption follows a title, and closing another
//   window takes effect once the dialog is answered. Measured with a page
//   polling its server every 0.3 s in a second window of another site: 10
//   requests in 3 s before, 0 in 5 s while an alert was open, the queued
//   ones flushed within a second after it. Qt windows themselves stay live:
//   they repaint, move and take close requests.
// - So the dialogs keep the user in control instead: they are not modal to
//   Qt (a modal dialog would make Qt drop the window's close request), the
//   page underneath takes no input while one is open, a close request on
//   the window dismisses it and answers the page's further dialogs at once
//   until the close is settled, and from the second dialog of a document on
//   the user may stop the page from opening more.

#ifndef PLATFORM_ENGINES_QT_QT_PAGE_DIALOGS_H_
#define PLATFORM_ENGINES_QT_QT_PAGE_DIALOGS_H_

#include <QPointer>
#include <QString>

#include <functional>
#include <vector>

class QDialog;
class QUrl;
class QWebEnginePage;

namespace qt_engine {

class PageDialogs {
 public:
  // |page| owns this object.
  explicit PageDialogs(QWebEnginePage* page);
  PageDialogs(const PageDialogs&) = delete;
  PageDialogs& operator=(const PageDialogs&) = delete;
  ~PageDialogs();

  // The page's alert(), confirm() and prompt(): each returns once the user
  // answered, or at once (as cancelled) while the page may not open
  // dialogs. Prompt fills |text| when it answers true.
  void Alert(const QUrl& origin, const QString& message);
  bool Confirm(const QUrl& origin, const QString& message);
  bool Prompt(const QUrl& origin,
              const QString& message,
              const QString& default_text,
              QString* text);
  // The page's beforeunload question: whether to leave it. A page whose
  // dialogs the user stopped is left without asking.
  bool AskToLeave(const QString& message);

  // The page shows another document: its dialogs count from none again and
  // may be shown again.
  void OnNewDocument();

  // While the window closes, an open dialog is dismissed (as cancelled) and
  // the page's further alerts, confirms and prompts are answered at once;
  // the "Leave site?" question is still asked.
  void SetClosing(bool closing);

  // Whether a dialog of this page is open (its nested loop runs).
  bool running() const { return running_ > 0; }
  // Runs |task| now when no dialog of the page is open, otherwise from the
  // event loop once the open one has returned.
  void AfterDialogs(std::function<void()> task);

  // The text Qt gives the beforeunload question.
  static QString LeaveQuestionText();

 private:
  enum class Kind { kAlert, kConfirm, kPrompt, kLeave };

  // Shows a dialog of |kind| and waits for the answer. |text| holds the
  // prompt's default text and receives its answer.
  bool Run(Kind kind,
           const QUrl& origin,
           const QString& message,
           QString* text);
  void RunAfterDialogs();

  QWebEnginePage* page_;
  // Dialogs shown for the current document.
  int shown_ = 0;
  // The user stopped the page from opening dialogs.
  bool stopped_ = false;
  bool closing_ = false;
  int running_ = 0;
  QPointer<QDialog> open_;
  std::vector<std::function<void()>> after_dialogs_;
};

}  // namespace qt_engine

#endif  // PLATFORM_ENGINES_QT_QT_PAGE_DIALOGS_H_
