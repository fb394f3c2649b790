// Every dialog the engine shows for a page's window (the page's own
// dialogs, the file chooser, the save dialog, and any other question the
// window asks) goes through the page's WindowDialogs, so that closing the
// window always wins: a close request dismisses each of them as if the user
// had cancelled it, and the close goes on.
//
// How to show a dialog for a page's window:
//   QDialog* dialog = new QSomeDialog(dialogs.window());
//   - Answer later (the usual way): connect to |dialog|'s finished(), then
//     dialogs.Show(dialog). A close request rejects it.
//   - Answer before returning (Qt wants some answers from inside its own
//     call: page dialogs, the file chooser, sign-in):
//     QPointer<QSomeDialog> answer(dialog);
//     if (dialogs.Exec(dialog) == QDialog::Accepted && answer) ...
// Dialogs are never modal to Qt: Qt drops the close request of a window
// that a modal dialog blocks.

#ifndef PLATFORM_ENGINES_QT_QT_WINDOW_DIALOGS_H_
#define PLATFORM_ENGINES_QT_QT_WINDOW_DIALOGS_H_

#include <QPointer>

#include <functional>
#include <vector>

#include "platform/core/dialog_gate.h"

class QDialog;
class QMessageBox;
class QString;
class QWebEnginePage;
class QWidget;

namespace qt_engine {

class WindowDialogs {
 public:
  // Whether a close request dismisses a dialog (dialog_gate.h).
  using OnClose = cef_internal::DialogGate::OnClose;

  // |page| owns this object.
  explicit WindowDialogs(QWebEnginePage* page);
  WindowDialogs(const WindowDialogs&) = delete;
  WindowDialogs& operator=(const WindowDialogs&) = delete;
  ~WindowDialogs();

  // The window that shows the page, for a dialog's parent; null while none
  // does.
  QWidget* window() const;

  // Shows |dialog| over the page's window and returns at once; its owner
  // hears the answer from QDialog::finished(). The dialog deletes itself
  // once closed. While the window closes it is rejected at once instead
  // (finished(Rejected) comes from inside this call) and the answer is
  // false.
  bool Show(QDialog* dialog);

  // Shows |dialog| and waits in a nested event loop until it is answered,
  // with the page taking no input meanwhile; answers its result. Takes
  // |dialog| and deletes it once back in the event loop: read its fields
  // right after this returns, through a QPointer, as it goes with its
  // window. While the window closes (for kDismiss) it is not shown and the
  // answer is QDialog::Rejected.
  int Exec(QDialog* dialog, OnClose on_close = OnClose::kDismiss);

  // The user asks to close the window: the open dialogs are dismissed.
  void OnCloseRequested();
  // The window closes (the page's beforeunload step runs): the open
  // dialogs are dismissed and new ones are not shown, until the close is
  // refused (|closing| false).
  void SetClosing(bool closing);
  bool closing() const { return gate_.closing(); }
  // The page goes: every dialog is dismissed, the close's own question
  // too, and none is shown from now on.
  void OnPageGoing();

  // Whether a nested loop of Exec runs for the page: the page is inside
  // one of Qt's calls that waits for an answer.
  bool running() const { return running_ > 0; }
  // The page takes no input from the first hold to the last release: a
  // dialog that it waits on is open (each Exec holds it; Show leaves that
  // to the dialog's owner). What the user does to the page meanwhile would
  // reach it afterwards, out of place.
  void HoldInput();
  void ReleaseInput();
  // Runs |task| now when no Exec loop of the page runs, otherwise from the
  // event loop once the last one has returned.
  void AfterDialogs(std::function<void()> task);

 private:
  struct Open {
    QPointer<QDialog> dialog;
    OnClose on_close;
  };

  void Track(QDialog* dialog, OnClose on_close);
  void Untrack(const QDialog* dialog);
  // Rejects every open dialog (those of kKeep too, with |all|).
  void Dismiss(bool all);
  void RunAfterDialogs();

  QWebEnginePage* page_;
  std::vector<Open> open_;
  cef_internal::DialogGate gate_;
  int running_ = 0;
  int input_holds_ = 0;
  std::vector<std::function<void()>> after_dialogs_;
};

// A question a window asks before a file is saved over: whether to replace
// |path|, which exists. Yes or No, with No the default, as replacing loses
// a file. Show it or Exec it like any other dialog.
QMessageBox* NewReplaceQuestion(const QString& path, QWidget* parent);
// Whether |question| (made by NewReplaceQuestion) was answered Yes.
bool AnsweredYes(const QMessageBox& question);

}  // namespace qt_engine

#endif  // PLATFORM_ENGINES_QT_QT_WINDOW_DIALOGS_H_
